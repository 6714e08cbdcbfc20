#include "core/Storage.h"

#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/Files.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempHome.h"

namespace vuro {
namespace {

mode_t modeOf(const std::filesystem::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(StorageTest, WriteCreatesFoldersAndOwnerOnlyFiles) {
  testing::TempHome home;
  auto file = home.path() / "a/b/data.json";
  Storage::write("one", file);
  EXPECT_EQ(files::readAll(file).value(), "one");
  EXPECT_EQ(modeOf(file), 0600u);
  EXPECT_EQ(modeOf(file.parent_path()), 0700u);
  ::chmod(file.c_str(), 0644);
  Storage::write("two", file);
  EXPECT_EQ(files::readAll(file).value(), "two");
  EXPECT_EQ(modeOf(file), 0600u);
  // No temporary files are left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);
}

TEST(StorageTest, AppendEndsATornLastLineFirst) {
  testing::TempHome home;
  auto file = home.path() / "h.jsonl";
  Storage::append("a\n", file);  // no file: written whole
  EXPECT_EQ(modeOf(file), 0600u);
  Storage::append("b\n", file);
  EXPECT_EQ(files::readAll(file).value(), "a\nb\n");
  Storage::write("a\n{\"torn", file);
  Storage::append("c\n", file);
  EXPECT_EQ(files::readAll(file).value(), "a\n{\"torn\nc\n");
}

TEST(StorageTest, AFileThatRefusesTheAppendIsNeverReplaced) {
  testing::TempHome home;
  // A running program cannot be opened for writing, not even by root: a file that refuses
  // the append for any reason but being missing must keep what it holds.
  auto file = home.path() / "busy";
  std::filesystem::copy_file("/bin/sleep", file);
  std::string before = files::readAll(file).value();
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::execl(file.c_str(), "sleep", "30", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Wait until the child really runs the file (its exe link names it).
  auto exe = std::filesystem::path("/proc") / std::to_string(child) / "exe";
  for (int i = 0; i < 100000; ++i) {
    std::error_code ec;
    if (std::filesystem::read_symlink(exe, ec) == file) break;
    ::sched_yield();
  }
  Storage::append("new line\n", file);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(files::readAll(file).value(), before);
}

TEST(StorageTest, FailuresLeaveTheOldFile) {
  testing::TempHome home;
  auto file = home.path() / "data" / "f";
  Storage::write("old", file);
  {
    // A disk that refuses the new bytes, whoever runs the test.
    testing::FileSizeLimit full(2);
    Storage::write("new and longer", file);
  }
  EXPECT_EQ(files::readAll(file).value(), "old");
  // Nor is a half-written temporary file left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);
  // A folder in the way of the file: nothing happens, nothing throws.
  std::filesystem::create_directories(home.path() / "dir");
  Storage::write("x", home.path() / "dir");
  EXPECT_TRUE(std::filesystem::is_directory(home.path() / "dir"));
}

}  // namespace
}  // namespace vuro
