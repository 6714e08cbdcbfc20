#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

namespace vuro::fuzz {
namespace {

std::filesystem::path g_home;

void removeHome() {
  std::error_code ignored;
  if (!g_home.empty()) std::filesystem::remove_all(g_home, ignored);
}

}  // namespace

void fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, what);
  std::abort();
}

const std::filesystem::path& privateHome() {
  if (!g_home.empty()) return g_home;
  std::string pattern = (std::filesystem::temp_directory_path() / "vuro-fuzz-XXXXXX").string();
  if (!mkdtemp(pattern.data())) fail("mkdtemp for the private home", __FILE__, __LINE__);
  g_home = pattern;
  setenv("HOME", g_home.c_str(), 1);
  std::atexit(removeHome);
  return g_home;
}

void putFile(const std::filesystem::path& file, std::string_view bytes) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) fail("writing a file of the private home", __FILE__, __LINE__);
}

std::string fileText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int depth(const Json& value) {
  int inner = 0;
  if (value.is_array() || value.is_object())
    for (const auto& element : value) inner = std::max(inner, depth(element));
  return inner + 1;
}

}  // namespace vuro::fuzz
