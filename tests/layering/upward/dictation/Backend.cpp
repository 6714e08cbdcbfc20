#include "platform/linux/AudioEnginePulse.h"
