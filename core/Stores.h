#pragma once
// The records' stores on disk.
#include "core/HistoryStore.h"
#include "core/NotesStore.h"
#include "core/Storage.h"
