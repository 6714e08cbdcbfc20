#include "tests/support/TempHome.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

#include "core/Paths.h"

namespace vuro::testing {

TempHome::TempHome() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vuro-home-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  m_path = pattern;
  paths::setHomeForTesting(m_path);
}

TempHome::~TempHome() {
  paths::setHomeForTesting({});
  std::error_code ec;
  std::filesystem::remove_all(m_path, ec);
}

}  // namespace vuro::testing
