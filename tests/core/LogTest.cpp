#include "core/Log.h"

#include <sys/stat.h>

#include <algorithm>
#include <regex>

#include <gtest/gtest.h>

#include "core/Date.h"
#include "core/Files.h"
#include "core/VuroError.h"
#include "tests/support/TempHome.h"

namespace vuro {
namespace {

mode_t modeOf(const std::filesystem::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(LogTest, CreatesTheFileThenAppendsStampedLinesInOrder) {
  testing::TempHome home;
  std::filesystem::create_directories(home.path() / "Library/Logs");
  Log::write("first event a=1");
  Log::write("");
  Log::write("two\nlines");
  Log::flush();
  auto text = files::readAll(home.path() / "Library/Logs/Vuro.log");
  ASSERT_TRUE(text.ok());
  std::regex shape(
      "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ first event a=1\n"
      "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ \n"
      "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ two\\\\nlines\n");
  EXPECT_TRUE(std::regex_match(*text, shape)) << *text;
}

TEST(LogTest, OutsideTextStaysOnItsLine) {
  struct Case {
    std::string message, written;
  };
  const Case cases[] = {
      {"error Bad\n2027-01-01T00:00:00Z signed in", "error Bad\\n2027-01-01T00:00:00Z signed in"},
      {"a\r\nb\tc", "a\\r\\nb\\tc"},
      {std::string("nul\0bell\a esc\x1B del\x7F", 19), "nul\\x00bell\\x07 esc\\x1B del\\x7F"},
      {"next\xC2\x85line\xE2\x80\xA8sep\xE2\x80\xA9para", "next\\u0085line\\u2028sep\\u2029para"},
      {"C:\\n is no line break", "C:\\\\n is no line break"},
      {"caf\xC3\xA9 \xE2\x80\x93 \xF0\x9F\x98\x80 plain", "caf\xC3\xA9 \xE2\x80\x93 \xF0\x9F\x98\x80 plain"},
      {"\xE2\x80", "\xE2\x80"},  // a cut character stays as it came
  };
  for (const auto& c : cases) EXPECT_EQ(Log::escaped(c.message), c.written) << c.message;
  testing::TempHome home;
  std::filesystem::create_directories(home.path() / "Library/Logs");
  for (const auto& c : cases) Log::write(c.message);
  Log::flush();
  auto text = files::readAll(Log::file()).value();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<std::ptrdiff_t>(std::size(cases)));
}

TEST(LogTest, TheLogIsTheOwnersAlone) {
  testing::TempHome home;
  std::filesystem::create_directories(home.path() / "Library/Logs");
  const mode_t old = ::umask(0);
  Log::write("made now");
  Log::flush();
  ::umask(old);
  EXPECT_EQ(modeOf(Log::file()), 0600u);
  ::chmod(Log::file().c_str(), 0666);
  Log::write("an older log");
  Log::flush();
  EXPECT_EQ(modeOf(Log::file()), 0600u);
  EXPECT_EQ(files::readAll(Log::file()).value().find("an older log") != std::string::npos, true);
}

TEST(LogTest, MissingLogFolderLosesLinesSilently) {
  testing::TempHome home;
  Log::write("lost");
  Log::flush();
  EXPECT_FALSE(std::filesystem::exists(home.path() / "Library/Logs"));
}

TEST(DateTest, StampIsUtcWithoutFraction) {
  EXPECT_EQ(Date{0}.iso8601(), "2001-01-01T00:00:00Z");
  EXPECT_EQ(Date{-0.5}.iso8601(), "2000-12-31T23:59:59Z");
  EXPECT_EQ(Date::fromSystem(Date{789.25}.toSystem()).secondsSinceReference, 789.25);
}

TEST(VuroErrorTest, Messages) {
  EXPECT_EQ(VuroError::selectionTooLong(6000).message(), "The selection is over 6000 characters");
  EXPECT_EQ(VuroError::badConfig("why").message(), "config.json cannot be read: why");
  EXPECT_EQ(VuroError::unsupportedLocale("xx-YY").message(), "This computer's speech recognition does not support xx-YY");
  EXPECT_EQ(VuroError::claudeDesktopConfig().message(),
            "Claude Desktop's claude_desktop_config.json is not valid JSON, so Vuro left it alone");
}

}  // namespace
}  // namespace vuro
