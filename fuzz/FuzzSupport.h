#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/Json.h"

namespace vuro::fuzz {

// A broken property is a finding: name it and abort, so that libFuzzer keeps the input.
[[noreturn]] void fail(const char* what, const char* file, int line);

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A fresh home folder for the whole run (HOME points at it), so that targets which read and
// write the user's files never touch real ones. Call it first, before anything asks for a path.
const std::filesystem::path& privateHome();

// Replaces the file's content (creating its folder); aborts when that fails.
void putFile(const std::filesystem::path& file, std::string_view bytes);
std::string fileText(const std::filesystem::path& file);

// Containers and values counted: a lone scalar is 1, [1] is 2.
int depth(const Json& value);

}  // namespace vuro::fuzz

#define VURO_FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::vuro::fuzz::fail(#condition, __FILE__, __LINE__))
