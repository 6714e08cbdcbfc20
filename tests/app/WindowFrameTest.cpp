#include "app/desktop/WindowFrame.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/TempHome.h"

namespace vuro {
namespace {

class WindowFrameTest : public ::testing::Test {
 protected:
  void put(const std::string& text) { std::ofstream(file) << text; }

  testing::TempHome home;
  std::filesystem::path file = home.path() / "main-window.json";
};

TEST_F(WindowFrameTest, AFrameWrittenIsReadBackWhole) {
  ASSERT_TRUE(windowFrame::write(file, QRect(120, -5, 1100, 760)).ok());
  EXPECT_EQ(windowFrame::read(file), QRect(120, -5, 1100, 760));
  // Replaced whole, never appended to.
  ASSERT_TRUE(windowFrame::write(file, QRect(0, 0, 900, 700)).ok());
  EXPECT_EQ(windowFrame::read(file), QRect(0, 0, 900, 700));
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(WindowFrameTest, AFileThatIsNotOursIsIgnored) {
  EXPECT_EQ(windowFrame::read(file), std::nullopt);  // missing
  for (const char* text : {"", "{", "[]", R"({"x":1,"y":2,"width":3})", R"({"x":"1","y":2,"width":3,"height":4})",
                           R"({"x":1.5,"y":2,"width":300,"height":400})", R"({"x":1,"y":2,"width":0,"height":400})",
                           R"({"x":1,"y":2,"width":-300,"height":400})", R"({"x":1e12,"y":2,"width":300,"height":400})"}) {
    put(text);
    EXPECT_EQ(windowFrame::read(file), std::nullopt) << text;
  }
  // A folder where the file should be.
  std::filesystem::remove(file);
  std::filesystem::create_directories(file);
  EXPECT_EQ(windowFrame::read(file), std::nullopt);
}

TEST_F(WindowFrameTest, AFrameOffEveryScreenIsNotUsedAndASmallOneGrows) {
  const std::vector<QRect> screens = {QRect(0, 0, 1280, 800), QRect(1280, 0, 1920, 1080)};
  const QSize minimum(840, 680);
  struct Case {
    QRect stored;
    std::optional<QRect> placed;
  };
  const Case cases[] = {
      {QRect(100, 50, 1000, 700), QRect(100, 50, 1000, 700)},
      {QRect(1500, 100, 1000, 700), QRect(1500, 100, 1000, 700)},    // the second screen
      {QRect(-960, 100, 1000, 700), QRect(-960, 100, 1000, 700)},    // its right part is on screen
      {QRect(-990, 100, 1000, 700), std::nullopt},                   // only 10 px of its title bar
      {QRect(4000, 100, 1000, 700), std::nullopt},                   // a screen since unplugged
      {QRect(100, 790, 1000, 700), std::nullopt},                    // title bar below the bottom
      {QRect(100, 50, 300, 200), QRect(100, 50, 840, 680)},          // smaller than the view allows
  };
  for (const auto& c : cases)
    EXPECT_EQ(windowFrame::placed(c.stored, screens, minimum), c.placed) << c.stored.x() << "," << c.stored.y();
  EXPECT_EQ(windowFrame::placed(std::nullopt, screens, minimum), std::nullopt);
  EXPECT_EQ(windowFrame::placed(QRect(0, 0, 1000, 700), {}, minimum), std::nullopt);
}

}  // namespace
}  // namespace vuro
