#include "core/Storage.h"

#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "core/Files.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/SyncRecorder.h"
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
  EXPECT_TRUE(Storage::write("one", file).ok());
  EXPECT_EQ(files::readAll(file).value(), "one");
  EXPECT_EQ(modeOf(file), 0600u);
  EXPECT_EQ(modeOf(file.parent_path()), 0700u);
  ::chmod(file.c_str(), 0644);
  EXPECT_TRUE(Storage::write("two", file).ok());
  EXPECT_EQ(files::readAll(file).value(), "two");
  EXPECT_EQ(modeOf(file), 0600u);
  // No temporary files are left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);
}

TEST(StorageTest, AWriteReachesTheDiskWithItsFolder) {
  testing::TempHome home;
  auto file = home.path() / "data" / "f";
  ASSERT_TRUE(Storage::write("old", file).ok());
  const std::string folder = std::filesystem::canonical(file.parent_path()).string();
  testing::SyncRecorder syncs;
  ASSERT_TRUE(Storage::write("new", file).ok());
  // The new file's bytes first, then the folder that holds its new name.
  auto paths = syncs.paths();
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(paths[0].rfind(folder + "/.f.", 0), 0u) << paths[0];
  EXPECT_EQ(paths[1], folder);
}

TEST(StorageTest, OnlyTheOldTemporaryCopiesOfTheFileAreSwept) {
  testing::TempHome home;
  const auto folder = home.path() / "shared";
  std::filesystem::create_directories(folder);
  struct Case {
    std::string name;
    bool old, goes;
  };
  const Case cases[] = {
      {".settings.json.a1B2c3", true, true},   {".settings.json.a1B2c4", false, false},
      {".settings.json.a1B2c", true, false},   {".settings.json.a1B2c3d", true, false},
      {".other.json.a1B2c3", true, false},     {"settings.json", true, false},
      {".settings.json.a1-2c3", true, false},  {"..settings.json.a1B2c3", true, false},
  };
  for (const auto& c : cases) {
    std::ofstream(folder / c.name) << "x";
    if (c.old)
      std::filesystem::last_write_time(folder / c.name,
                                       std::filesystem::file_time_type::clock::now() - std::chrono::minutes(2));
  }
  EXPECT_EQ(files::sweepTemporariesOf(folder / "settings.json", std::chrono::seconds(60)), 1u);
  for (const auto& c : cases) EXPECT_EQ(std::filesystem::exists(folder / c.name), !c.goes) << c.name;
}

TEST(StorageTest, AppendEndsATornLastLineFirst) {
  testing::TempHome home;
  auto file = home.path() / "h.jsonl";
  EXPECT_TRUE(Storage::append("a\n", file).ok());  // no file: written whole
  EXPECT_EQ(modeOf(file), 0600u);
  EXPECT_TRUE(Storage::append("b\n", file).ok());
  EXPECT_EQ(files::readAll(file).value(), "a\nb\n");
  EXPECT_TRUE(Storage::write("a\n{\"torn", file).ok());
  EXPECT_TRUE(Storage::append("c\n", file).ok());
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
  EXPECT_FALSE(Storage::append("new line\n", file).ok());
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(files::readAll(file).value(), before);
}

TEST(StorageTest, FailuresLeaveTheOldFile) {
  testing::TempHome home;
  auto file = home.path() / "data" / "f";
  EXPECT_TRUE(Storage::write("old", file).ok());
  {
    // A disk that refuses the new bytes, whoever runs the test.
    testing::FileSizeLimit full(2);
    EXPECT_FALSE(Storage::write("new and longer", file).ok());
    EXPECT_FALSE(Storage::append("more", file).ok());
  }
  EXPECT_EQ(files::readAll(file).value(), "old");
  // Nor is a half-written temporary file left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);
  // A folder in the way of the file: nothing happens, nothing throws.
  std::filesystem::create_directories(home.path() / "dir");
  EXPECT_FALSE(Storage::write("x", home.path() / "dir").ok());
  EXPECT_TRUE(std::filesystem::is_directory(home.path() / "dir"));
}

}  // namespace
}  // namespace vuro
