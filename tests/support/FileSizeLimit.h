#pragma once
#include <sys/resource.h>

#include <csignal>

#include <gtest/gtest.h>

namespace vuro::testing {

// While it lives, this process may not grow any file past `bytes`: a write beyond fails with
// EFBIG, for root too, so a test sees a refusing disk without relying on file modes.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &m_old), 0);
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);  // the failure, not the signal's default end
    rlimit limit = m_old;
    limit.rlim_cur = bytes;
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit m_old{};
  void (*m_oldHandler)(int) = SIG_DFL;
};

}  // namespace vuro::testing
