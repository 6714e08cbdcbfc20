#pragma once
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>

#include "core/Result.h"

namespace vuro {

// Where recordings of the user's voice wait for upload: a folder of ours that nobody else can
// read, in the per-user runtime folder when the session has one, else in the temporary folder.
class RecordingFolder {
 public:
  RecordingFolder() = delete;

  // The folder's location; nothing is created.
  static std::filesystem::path location();
  // Creates the folder 0700 when missing, and makes sure it is a real folder, ours (owned by
  // `user`, this process's own), closed to everyone else; a folder planted by someone else
  // is refused, never used.
  static Result<std::filesystem::path> ensure(const std::filesystem::path& folder, uid_t user = ::geteuid());
};

}  // namespace vuro
