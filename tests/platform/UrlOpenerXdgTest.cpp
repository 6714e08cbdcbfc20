#include "platform/linux/UrlOpenerXdg.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "core/Files.h"
#include "tests/support/Async.h"
#include "tests/support/TempHome.h"

namespace vuro::testing {
namespace {

TEST(UrlOpenerXdgTest, OnlyWebAndMailLinks) {
  const std::pair<const char*, bool> rows[] = {
      {"https://acme.zoom.us/j/1", true},
      {"HTTP://example.com/", true},
      {"mailto:ann@example.com", true},
      {"https://", false},
      {"mailto:", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"x-scheme-handler://a", false},
      {"-https://a", false},
      {"https://a.example/\nrm", false},
      {"", false},
  };
  for (const auto& [url, ok] : rows) EXPECT_EQ(UrlOpenerXdg::openable(url), ok) << url;
}

// Programs on a PATH of the test's own that write down the arguments they were given.
class UrlOpenerXdgSpawnTest : public ::testing::Test {
 protected:
  UrlOpenerXdgSpawnTest() : m_oldPath(std::getenv("PATH") ? std::getenv("PATH") : "") {
    bin = home.path() / "bin";
    std::filesystem::create_directories(bin);
    for (const char* name : {"xdg-open", "gnome-calendar"}) {
      auto script = bin / name;
      // Written aside and renamed: once the file is there, it is whole.
      const std::string args = (home.path() / name).string() + ".args";
      std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << args
                            << ".part\" && mv \"" << args << ".part\" \"" << args << "\"\n";
      chmod(script.c_str(), 0755);
    }
    setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);
  }
  ~UrlOpenerXdgSpawnTest() override { setenv("PATH", m_oldPath.c_str(), 1); }

  std::string argsOf(const char* program) {
    auto file = home.path() / (std::string(program) + ".args");
    waitUntil([&] { return std::filesystem::exists(file); }, std::chrono::seconds(5));
    auto text = files::readAll(file);
    return text ? *text : "";
  }

  TempHome home;
  std::filesystem::path bin;
  UrlOpenerXdg opener;

 private:
  std::string m_oldPath;
};

TEST_F(UrlOpenerXdgSpawnTest, TheLinkIsOneArgumentAndNoShellReadsIt) {
  std::string url = "https://example.com/a?b=1&c=$(touch pwned);echo`id` 'q'";
  ASSERT_TRUE(opener.openUrl(url).ok());
  EXPECT_EQ(argsOf("xdg-open"), url + "\n");
  EXPECT_FALSE(std::filesystem::exists(home.path() / "pwned"));
  EXPECT_FALSE(opener.openUrl("file:///etc/shadow").ok());
}

TEST_F(UrlOpenerXdgSpawnTest, TheFirstInstalledSettingsProgram) {
  ASSERT_TRUE(opener.openProgram({{"no-such-settings-program", "x"}, {"gnome-calendar", "--date", "a b"}}).ok());
  EXPECT_EQ(argsOf("gnome-calendar"), "--date\na b\n");
  EXPECT_FALSE(opener.openProgram({{"no-such-settings-program"}, {}}).ok());
}

}  // namespace
}  // namespace vuro::testing
