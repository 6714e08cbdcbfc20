#include "ui/kit/Palette.h"
