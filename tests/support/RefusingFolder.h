#pragma once
#include <filesystem>

namespace vuro::testing {

// A folder whose listing fails part-way, as on a failing disk, for root too: while this
// lives, reading the folder's entries gives the first `entries` ones ("." and ".." count)
// and then fails with EIO. It stands in for the C library's readdir() in the test
// executable, which reaches the real one for every other folder.
class RefusingFolder {
 public:
  RefusingFolder(const std::filesystem::path& folder, int entries);
  ~RefusingFolder();
  RefusingFolder(const RefusingFolder&) = delete;
  RefusingFolder& operator=(const RefusingFolder&) = delete;

  // How many reads it refused so far.
  static int refusals();
};

}  // namespace vuro::testing
