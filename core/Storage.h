#pragma once
#include <filesystem>
#include <string_view>

#include "core/Result.h"

namespace vuro {

// Whole-file writes and appends beneath the stores; failures leave the old file as it was and
// are returned, so that a store can keep what it could not write and say so.
class Storage {
 public:
  // Creates the folder (0700 when new), replaces the file atomically, mode 0600.
  static Result<void> write(std::string_view bytes, const std::filesystem::path& file);
  // Appends to an existing file (ending a torn last line first), else writes it whole. A failed
  // append may leave part of the bytes behind, as a torn last line.
  static Result<void> append(std::string_view bytes, const std::filesystem::path& file);
};

}  // namespace vuro
