#include "platform/linux/PulseLoop.h"
