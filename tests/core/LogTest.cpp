#include "core/Log.h"

#include <regex>

#include <gtest/gtest.h>

#include "core/Date.h"
#include "core/Files.h"
#include "core/VuroError.h"
#include "tests/support/TempHome.h"

namespace vuro {
namespace {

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
      "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ two\nlines\n");
  EXPECT_TRUE(std::regex_match(*text, shape)) << *text;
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
