#pragma once
#include <filesystem>
#include <functional>

#include "core/Result.h"

namespace vuro {

// Changes of one file, whoever makes them: a replacement by rename (editors, atomic writes),
// a write in place once the file is closed (a new file too, then and not at its creation,
// when it may still be empty) and its removal. Backends follow the file's folder, so a file
// that is replaced stays followed. Each change is posted to the executor the backend was made
// with; a burst seen at once arrives as one call.
class FileWatcher {
 public:
  virtual ~FileWatcher() = default;
  // Replaces any earlier watch. Fails when the folder cannot be followed (it does not exist).
  virtual Result<void> watch(std::filesystem::path file, std::function<void()> onChange) = 0;
  // No change is delivered after it returns, also none posted before.
  virtual void stop() = 0;
};

}  // namespace vuro
