#pragma once
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vuro::testing {

// The file's bytes; empty when it is missing, so a test can read a file that may not be there.
inline std::string readText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Writes the bytes as they are, making the folders on the way.
inline void writeText(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

}  // namespace vuro::testing
