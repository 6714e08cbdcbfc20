#pragma once
#include <filesystem>

namespace vuro::paths {

// $HOME when it is an absolute path, else the user database's entry for this user.
std::filesystem::path home();
// home()/Library/Application Support/Vuro
std::filesystem::path appData();
// home()/Library/Logs
std::filesystem::path logFolder();

// Tests point the whole program at a temporary home; an empty path returns to the real one.
void setHomeForTesting(const std::filesystem::path& home);

}  // namespace vuro::paths
