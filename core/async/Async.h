#pragma once
// Everything a coroutine-using file needs.
#include "core/async/Current.h"
#include "core/async/Executor.h"
#include "core/async/Generation.h"
#include "core/async/OnWorker.h"
#include "core/async/SleepFor.h"
#include "core/async/Task.h"
#include "core/async/TaskScope.h"
#include "core/async/WorkerPool.h"
