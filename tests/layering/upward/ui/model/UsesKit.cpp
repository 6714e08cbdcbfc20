#include "ui/kit/WindowContext.h"
