#pragma once
#include "core/Services.h"
#include "platform/Platform.h"

#include <filesystem>

#include "core/Result.h"

namespace vuro {

// The services' options for a run on `platform`: the computer as its device identity knows it.
Services::Options servicesOptions(const Platform& platform);

// The desktop module for the executable at `executable` (its real path, links resolved): beside
// it in a build tree, or in <prefix>/lib/vuro when installed under any <prefix>/bin. A failure
// names the places looked at.
Result<std::filesystem::path> desktopModule(const std::filesystem::path& executable);

// Opens a module of this executable's and finds its entry. Every reference of the module is
// bound now, most to this executable's own code, so a missing one fails here rather than
// midway; the module's own symbols stay its own. It stays open for the rest of the process.
struct ModuleEntry {
  int (*main)(int argc, char** argv);
};
Result<ModuleEntry> openModule(const std::filesystem::path& module, const char* entry);

}  // namespace vuro
