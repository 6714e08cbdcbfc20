#pragma once
// Lines moved to core; this keeps the includes of the notes server's search building.
#include "core/Lines.h"
