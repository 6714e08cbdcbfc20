#pragma once
#include <string>
#include <vector>

namespace vuro::testing {

// While this lives, every fsync() of the test executable is recorded with the path of what it
// flushed, in order, and then done as usual. It stands in for the C library's fsync(), which
// it reaches for the real work.
class SyncRecorder {
 public:
  SyncRecorder();
  ~SyncRecorder();
  SyncRecorder(const SyncRecorder&) = delete;
  SyncRecorder& operator=(const SyncRecorder&) = delete;

  std::vector<std::string> paths() const;
};

}  // namespace vuro::testing
