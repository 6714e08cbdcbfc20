#pragma once
#include <filesystem>

namespace vuro::testing {

// A fresh home folder for one test; the program's paths point into it until destroyed.
class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;
  const std::filesystem::path& path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

}  // namespace vuro::testing
