#pragma once
#include "bench/crash/Versions.h"

namespace vuro::crash {

// The process the probe kills: brings the kind's file to a first version, reports
// "R <first> <version>" on `reportFd`, then writes one version after another through the
// program's own code for ever, reporting "B <n>" before a write and "D <n>" once it has landed.
// The home must be set.
int runWriter(Kind kind, int reportFd);

}  // namespace vuro::crash
