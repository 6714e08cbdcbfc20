#include <gtest/gtest.h>

#include <string>

#include "core/async/ManualExecutor.h"
#include "tests/support/RunTask.h"
#include "dictation/FocusContext.h"
#include "dictation/Rewrite.h"
#include "platform/fake/FakeAccessibility.h"

namespace vuro {
namespace {

std::string digits(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('0' + i % 10);
  return s;
}

class FocusCaptureTest : public ::testing::Test {
 protected:
  std::optional<FocusContext> read(int limit = FocusContext::kDictationSelectionLimit) {
    return FocusContext::read(field, limit);
  }
  FakeFocusReader field;
};

TEST_F(FocusCaptureTest, NoApplicationInFront) {
  field.app.reset();
  EXPECT_FALSE(read());
}

TEST_F(FocusCaptureTest, NoFocusedElementGivesTheApplicationAndWindowOnly) {
  field.focused = false;
  auto c = read();
  ASSERT_TRUE(c);
  FocusContext expected;
  expected.appName = "Editor";
  expected.bundleID = "editor";
  expected.windowTitle = "Untitled";
  EXPECT_EQ(*c, expected);
}

TEST_F(FocusCaptureTest, APasswordFieldShowsNothingOfItself) {
  field.password = true;
  field.roleName = "password text";
  field.labelCandidates = {"Password"};
  field.setValue("hunter2");
  field.span = TextSpan{7, 0};
  auto c = read();
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->isSecure);
  EXPECT_EQ(c->role, "password text");
  EXPECT_EQ(c->windowTitle, "Untitled");
  EXPECT_FALSE(c->label);
  EXPECT_FALSE(c->textBefore || c->selectedText || c->textAfter);
  for (const auto& entry : field.log) EXPECT_TRUE(entry != "labels" && entry.rfind("text", 0) != 0) << entry;
  EXPECT_EQ(Rewrite::selection(c).failure().description(), "Commands do not work in password fields");
}

TEST_F(FocusCaptureTest, ThePasswordCheckComesBeforeEverythingElseOfTheField) {
  // An application that answers only three reads in time still has its password field known.
  field.password = true;
  field.answersLeft = 3;
  auto c = read();
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->isSecure);
}

// One rule for the snapshot's flag and for the check alone: a field that says it is a password
// field, or a focused field whose kind did not answer in time, is one; an application that
// shows nothing of itself to the accessibility layer, or shows no focused field, has none.
TEST_F(FocusCaptureTest, OneRuleForPasswordFieldsOnBothPaths) {
  struct Case {
    const char* name;
    bool app, focused, password;
    int answers;  // reads answered before the deadline
    bool secure;
    bool snapshot;
  };
  const Case cases[] = {
      {"a password field", true, true, true, 1000, true, true},
      {"a text field", true, true, false, 1000, false, true},
      {"no accessible application", false, true, false, 1000, false, false},
      {"no focused field", true, false, false, 1000, false, true},
      {"the field's kind answers after the deadline", true, true, false, 3, true, true},
      {"a password field that answers after the deadline", true, true, true, 2, true, true},
      {"the deadline passes before the focus is found", true, true, true, 1, false, true},
  };
  for (const auto& c : cases) {
    auto make = [&] {
      FakeFocusReader f;
      if (!c.app) f.app.reset();
      f.focused = c.focused;
      f.password = c.password;
      f.answersLeft = c.answers;
      f.setValue("secret words");
      f.span = TextSpan{3, 0};
      return f;
    };
    FakeFocusReader alone = make();
    EXPECT_EQ(FocusContext::readSecure(alone), c.secure) << c.name;
    for (const auto& entry : alone.log) EXPECT_TRUE(entry != "labels" && entry.rfind("text", 0) != 0) << c.name;

    FakeFocusReader whole = make();
    auto snapshot = FocusContext::read(whole, FocusContext::kDictationSelectionLimit);
    ASSERT_EQ(snapshot.has_value(), c.snapshot) << c.name;
    if (!snapshot) continue;
    EXPECT_EQ(snapshot->isSecure, c.secure) << c.name;
    if (c.secure) {
      EXPECT_FALSE(snapshot->label || snapshot->textBefore || snapshot->selectedText || snapshot->textAfter) << c.name;
      for (const auto& entry : whole.log) EXPECT_TRUE(entry != "labels" && entry.rfind("text", 0) != 0) << c.name;
    }
  }
  ManualExecutor executor;
  FakeAccessibility accessibility{executor};
  accessibility.reader.password = true;
  auto secure = runTask(executor, FocusContext::isSecureField(accessibility));
  ASSERT_TRUE(secure);
  EXPECT_EQ(*secure, true);
}

TEST_F(FocusCaptureTest, TextWindowsAroundTheCursorAndSelection) {
  struct Case {
    const char* name;
    int length, loc, len, limit;
    std::optional<std::pair<int, int>> before, selected, after;  // [start, end)
    bool cut;
  };
  const Case cases[] = {
      {"bare cursor", 100, 10, 0, 2000, {{0, 10}}, {}, {{10, 100}}, false},
      {"long field", 10000, 5000, 0, 2000, {{3500, 5000}}, {}, {{5000, 5300}}, false},
      {"selection cut for a command", 9000, 1000, 7000, 6000, {{0, 1000}}, {{1000, 7000}}, {{8000, 8300}}, true},
      {"the same for a dictation", 9000, 1000, 7000, 2000, {{0, 1000}}, {{1000, 3000}}, {{8000, 8300}}, true},
      {"exactly the limit", 3000, 0, 2000, 2000, {{0, 0}}, {{0, 2000}}, {{2000, 2300}}, false},
      {"offsets past the end", 50, 80, 5, 2000, {{0, 50}}, {{50, 50}}, {{50, 50}}, false},
  };
  for (const auto& c : cases) {
    FakeFocusReader f;
    f.setValue(digits(c.length));
    f.span = TextSpan{c.loc, c.len};
    auto got = FocusContext::read(f, c.limit);
    ASSERT_TRUE(got) << c.name;
    auto slice = [&](std::optional<std::pair<int, int>> r) -> std::optional<std::string> {
      if (!r) return std::nullopt;
      return digits(c.length).substr(static_cast<std::size_t>(r->first), static_cast<std::size_t>(r->second - r->first));
    };
    EXPECT_EQ(got->textBefore, slice(c.before)) << c.name;
    EXPECT_EQ(got->selectedText, slice(c.selected)) << c.name;
    EXPECT_EQ(got->textAfter, slice(c.after)) << c.name;
    EXPECT_EQ(got->isSelectionCut, c.cut) << c.name;
  }
}

TEST_F(FocusCaptureTest, OffsetsAreTheFieldsOwnAndItCutsTheText) {
  // Code points, as GTK counts: the emoji is one unit, and the field is asked for each window.
  field.setValue("Gr\u00FC\u00DFe \U0001F3A4 und mehr");
  field.span = TextSpan{7, 3};
  auto c = read();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->textBefore, "Gr\u00FC\u00DFe \U0001F3A4");
  EXPECT_EQ(c->selectedText, " un");
  EXPECT_EQ(c->textAfter, "d mehr");
  std::vector<std::string> texts;
  for (const auto& entry : field.log)
    if (entry.rfind("text", 0) == 0) texts.push_back(entry);
  EXPECT_EQ(texts, (std::vector<std::string>{"text 0 7", "text 7 10", "text 10 16"}));
}

TEST_F(FocusCaptureTest, WithoutASelectionOrTextInterface) {
  field.setValue("abc");
  auto none = read();
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->textBefore || none->selectedText || none->textAfter || none->isSelectionCut);

  field.span = TextSpan{0, 7000};
  field.textInterface = false;
  auto cut = read(FocusContext::kCommandSelectionLimit);
  ASSERT_TRUE(cut);
  EXPECT_TRUE(cut->isSelectionCut);
  EXPECT_FALSE(cut->textBefore || cut->selectedText || cut->textAfter);
}

TEST_F(FocusCaptureTest, TheFirstLabelThatIsNotBlank) {
  field.labelCandidates = {" \n", "Search mail", "Search"};
  EXPECT_EQ(read()->label, "Search mail");
  field.labelCandidates = {"", "  "};
  EXPECT_FALSE(read()->label);
}

TEST_F(FocusCaptureTest, ApplicationNamesArePlainText) {
  field.app = FrontApp{"Evil\napp=bank \x1b[31m\u2028x", "id\r\nforged line\xff"};
  auto c = read();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->appName, "Evilapp=bank [31m x");
  EXPECT_EQ(c->bundleID, "idforged line\uFFFD");
}

TEST_F(FocusCaptureTest, CaptureReadsOffTheCallersTurnAndResumesWithTheRecord) {
  ManualExecutor executor;
  FakeAccessibility accessibility{executor};
  accessibility.reader.setValue("Hello world");
  accessibility.reader.span = TextSpan{5, 0};
  auto c = runTask(executor, FocusContext::capture(accessibility, FocusContext::kDictationSelectionLimit));
  ASSERT_TRUE(c) << "the capture never ended";
  ASSERT_TRUE(*c);
  EXPECT_EQ((*c)->textBefore, "Hello");
  EXPECT_EQ((*c)->textAfter, " world");
  EXPECT_EQ(accessibility.reads, 1);
}

}  // namespace
}  // namespace vuro
