#pragma once
// The log and the program's error type, which nearly every layer uses.
#include "core/Log.h"
#include "core/VuroError.h"
