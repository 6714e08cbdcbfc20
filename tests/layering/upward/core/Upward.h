#pragma once
#include "dictation/LiveDictation.h"
