#pragma once
#include <filesystem>
#include <string_view>

namespace vuro {

// Whole-file writes and appends beneath the stores; failures leave the old file as it was.
class Storage {
 public:
  // Creates the folder (0700 when new), replaces the file atomically, mode 0600.
  static void write(std::string_view bytes, const std::filesystem::path& file);
  // Appends to an existing file (ending a torn last line first), else writes it whole.
  static void append(std::string_view bytes, const std::filesystem::path& file);
};

}  // namespace vuro
