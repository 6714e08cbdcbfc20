#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Result.h"

namespace vuro::files {

// Writes the bytes to a temporary file in the target's folder, created 0600 so the content is
// never readable by others, flushes it, renames it over the target and flushes the folder. The
// old file stays whole on any failure before the rename. The folder must exist.
Result<void> writeAtomically(const std::filesystem::path& file, std::string_view bytes);
// Removes what writeAtomically() left of the file's temporary copies when it was cut short.
void removeTemporaries(const std::filesystem::path& file);
// Removes the regular files in the folder that `ours` picks by name and that were last changed
// more than `age` ago (a write in progress is younger). Returns how many went.
std::size_t sweep(const std::filesystem::path& folder, std::chrono::seconds age,
                  const std::function<bool(const std::string& name)>& ours);
// The same for the temporary copies of one file, in a folder that is not ours alone.
std::size_t sweepTemporariesOf(const std::filesystem::path& file, std::chrono::seconds age);
// Whether the name is one of writeAtomically()'s temporary copies, and of which file.
std::optional<std::string> temporaryOf(const std::string& name);
// Creates the folder and its parents; a new folder of ours gets the given mode.
Result<void> createFolders(const std::filesystem::path& folder, std::filesystem::perms mode);
// The whole file; a failure names the file and the system's reason.
Result<std::string> readAll(const std::filesystem::path& file);
// Whether a symbolic link in the file's place is read through or refused.
enum class Links { follow, refuse };
// Reads only regular files (never blocks on a FIFO or a device); a cap guards memory.
Result<std::string> readRegularFile(const std::filesystem::path& file, std::size_t maxBytes,
                                    Links links = Links::follow);
// The entries of a folder whose names end in `extension` (any when empty), sorted by name.
// Never throws: a folder that cannot be opened gives none, and when reading it fails part-way
// the entries read so far are kept.
std::vector<std::filesystem::path> listFolder(const std::filesystem::path& folder, std::string_view extension = {});
Result<void> setMode(const std::filesystem::path& file, std::filesystem::perms mode);
// Writes every byte to the descriptor, retrying interrupted writes; false on the first failure.
bool writeAll(int fd, std::string_view bytes);
// The system's text for errno.
std::string errnoText(int error);

}  // namespace vuro::files
