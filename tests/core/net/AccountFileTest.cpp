#include "core/AccountFile.h"

#include <fstream>

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <thread>

#include "core/Config.h"
#include "core/Files.h"
#include "tests/support/TempHome.h"

namespace vuro::testing {
namespace {

mode_t modeOf(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Runs the test body with no umask, so only the program's own modes protect the files.
class AccountFileTest : public ::testing::Test {
 protected:
  AccountFileTest() : m_oldMask(::umask(0)) {}
  ~AccountFileTest() override { ::umask(m_oldMask); }

  TempHome home;

 private:
  mode_t m_oldMask;
};

TEST_F(AccountFileTest, WritesCompactJsonForTheOwnerOnly) {
  ASSERT_FALSE(std::filesystem::exists(Config::directory()));
  ASSERT_TRUE((AccountFile{"tok \"1\"", "ann@example.com"}.write().ok()));
  EXPECT_EQ(modeOf(Config::directory()), 0700u);
  EXPECT_EQ(modeOf(AccountFile::file()), 0600u);
  EXPECT_EQ(files::readAll(AccountFile::file()).value(), R"({"email":"ann@example.com","token":"tok \"1\""})");
  EXPECT_EQ(AccountFile::read(), (AccountFile{"tok \"1\"", "ann@example.com"}));

  // An older file open to everyone is replaced by one for the owner only.
  ASSERT_TRUE(files::setMode(AccountFile::file(), std::filesystem::perms(0666)).ok());
  ASSERT_TRUE((AccountFile{"tok-2", "bob@example.com"}.write().ok()));
  EXPECT_EQ(modeOf(AccountFile::file()), 0600u);
  EXPECT_EQ(AccountFile::read(), (AccountFile{"tok-2", "bob@example.com"}));

  AccountFile::remove();
  AccountFile::remove();
  EXPECT_FALSE(std::filesystem::exists(AccountFile::file()));
  EXPECT_EQ(AccountFile::read(), std::nullopt);
}

TEST_F(AccountFileTest, SigningOutLeavesNoCopyOfTheToken) {
  ASSERT_TRUE((AccountFile{"tok", "ann@example.com"}.write().ok()));
  // What writes cut short by a crash left, however recent; another file's copy stays.
  const auto left = Config::directory() / ".account.json.Ab12Cd";
  const auto other = Config::directory() / ".config.json.Ab12Cd";
  for (const auto& f : {left, other}) std::ofstream(f) << R"({"email":"ann@example.com","token":"tok"})";
  AccountFile::remove();
  EXPECT_FALSE(std::filesystem::exists(AccountFile::file()));
  EXPECT_FALSE(std::filesystem::exists(left));
  EXPECT_TRUE(std::filesystem::exists(other));
}

TEST_F(AccountFileTest, TheTemporaryFileIsNeverReadableByOthers) {
  ASSERT_TRUE(files::createFolders(Config::directory(), std::filesystem::perms::owner_all).ok());
  int watch = ::inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, Config::directory().c_str(), IN_CREATE), 0);

  // Each new file is looked at the moment it appears, before the token is in it.
  std::atomic<int> temporariesSeen{0};
  std::atomic<mode_t> looseModes{0};
  std::atomic<bool> done{false};
  std::thread watcher([&] {
    alignas(inotify_event) char buffer[4096];
    while (!done) {
      ssize_t n = ::read(watch, buffer, sizeof buffer);
      for (char* p = buffer; n > 0 && p < buffer + n;) {
        auto* event = reinterpret_cast<inotify_event*>(p);
        std::string name = event->len ? event->name : "";
        if (name.starts_with(".account.json")) {
          struct stat st {};
          if (::stat((Config::directory() / name).c_str(), &st) == 0) {
            ++temporariesSeen;
            looseModes |= st.st_mode & 077;
          }
        }
        p += sizeof(inotify_event) + event->len;
      }
    }
  });
  std::string token(8 << 20, 't');  // big enough that the write outlasts a look at the file
  for (int i = 0; i < 50 && temporariesSeen == 0; ++i) ASSERT_TRUE((AccountFile{token, "a@b"}.write().ok()));
  done = true;
  ASSERT_TRUE(files::writeAtomically(Config::directory() / "wake", "").ok());  // ends the watcher's read
  watcher.join();
  ::close(watch);

  EXPECT_GT(temporariesSeen.load(), 0);
  EXPECT_EQ(looseModes.load(), 0u);
  EXPECT_EQ(modeOf(AccountFile::file()), 0600u);
}

TEST_F(AccountFileTest, AFailedWriteLeavesNothingBehind) {
  ASSERT_TRUE(files::writeAtomically(home.path() / "Library", "a file where the folder goes").ok());
  auto result = AccountFile{"tok", "a@b"}.write();
  EXPECT_FALSE(result.ok());
  EXPECT_FALSE(std::filesystem::exists(AccountFile::file()));
}

}  // namespace
}  // namespace vuro::testing
