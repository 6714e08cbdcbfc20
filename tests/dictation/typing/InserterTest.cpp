#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/async/ManualExecutor.h"
#include "dictation/Inserter.h"
#include "platform/fake/FakeClipboard.h"
#include "platform/fake/FakeKeySynth.h"

namespace vuro {
namespace {

using namespace std::chrono_literals;

ClipboardContent text(std::string s) { return ClipboardContent{{{"text/plain", std::move(s)}}}; }

class PasteTest : public ::testing::Test {
 protected:
  PasteTest() {
    // What the focused application would paste: the clipboard at the moment of Ctrl+V.
    keys.onPaste = [this] { pasted.push_back(*clipboard.content.find("text/plain")); };
  }

  ManualExecutor executor;
  FakeClipboard clipboard;
  FakeKeySynth keys;
  std::vector<std::string> pasted;
  std::optional<Inserter> inserter{std::in_place, executor, clipboard, keys};
};

TEST_F(PasteTest, PastesMarkedTextAndPutsTheClipboardBack) {
  ClipboardContent user{{{"image/png", std::string("\x89PNG\0data", 9)}, {"text/plain", "the picture"}}};
  clipboard.content = user;
  ASSERT_TRUE(inserter->paste("Hello"));
  EXPECT_EQ(pasted, std::vector<std::string>{"Hello"});
  EXPECT_EQ(*clipboard.content.find(Inserter::kManagerHint), "secret");
  EXPECT_TRUE(clipboard.content.find(Inserter::kOwnMark));

  executor.advanceBy(799ms);
  EXPECT_EQ(*clipboard.content.find("text/plain"), "Hello");
  executor.advanceBy(1ms);
  EXPECT_EQ(clipboard.content, user);
  EXPECT_EQ(executor.pending(), 0u);
}

TEST_F(PasteTest, EachStepOfAPasteIsTimed) {
  clipboard.content = text("old");
  clipboard.onRead = [this] { executor.advanceBy(3ms); };
  clipboard.onWrite = [this] { executor.advanceBy(5ms); };
  keys.onPaste = [this] { executor.advanceBy(7ms); };
  ASSERT_TRUE(inserter->paste("Hello"));
  EXPECT_EQ(inserter->lastSteps().save, 3ms);
  EXPECT_EQ(inserter->lastSteps().take, 5ms);
  EXPECT_EQ(inserter->lastSteps().keys, 7ms);
  // While our paste is still on the clipboard the user's is the saved one: nothing is read.
  ASSERT_TRUE(inserter->paste("again"));
  EXPECT_EQ(inserter->lastSteps().save, 0ms);
}

TEST_F(PasteTest, AnEmptyClipboardIsEmptyAgainAfterwards) {
  ASSERT_TRUE(inserter->paste("Hello"));
  executor.advanceBy(Inserter::kRestoreDelay);
  EXPECT_TRUE(clipboard.content.empty());
}

TEST_F(PasteTest, ACopyMadeMeanwhileStays) {
  clipboard.content = text("old");
  ASSERT_TRUE(inserter->paste("Hello"));
  executor.advanceBy(300ms);
  clipboard.copiedElsewhere(text("new"));
  executor.advanceBy(1s);
  EXPECT_EQ(clipboard.content, text("new"));
}

TEST_F(PasteTest, TwoPastesWithinTheDelayKeepTheUsersClipboard) {
  clipboard.content = text("mine");
  ASSERT_TRUE(inserter->paste("one"));
  executor.advanceBy(400ms);
  ASSERT_TRUE(inserter->paste("two"));
  EXPECT_EQ(pasted, (std::vector<std::string>{"one", "two"}));
  // The first paste's restore gives way to the second's, a full delay after it.
  executor.advanceBy(799ms);
  EXPECT_EQ(*clipboard.content.find("text/plain"), "two");
  executor.advanceBy(1ms);
  EXPECT_EQ(clipboard.content, text("mine"));
}

TEST_F(PasteTest, OurMarkIsNeverTakenForTheUsersClipboard) {
  // Say a clipboard manager took our text over and offers it again, mark and all.
  clipboard.content = text("mine");
  ASSERT_TRUE(inserter->paste("one"));
  auto ours = clipboard.content;
  clipboard.copiedElsewhere(ours);
  ASSERT_TRUE(inserter->paste("two"));
  executor.advanceBy(Inserter::kRestoreDelay);
  EXPECT_EQ(clipboard.content, text("mine"));

  // With no paste waiting, marked content counts as nothing to put back.
  clipboard.copiedElsewhere(ours);
  ASSERT_TRUE(inserter->paste("three"));
  executor.advanceBy(Inserter::kRestoreDelay);
  EXPECT_TRUE(clipboard.content.empty());
}

TEST_F(PasteTest, KeysThatCannotBeSentAreAFailureAndTheTextStays) {
  clipboard.content = text("mine");
  keys.failure = Failure::system("the display is gone");
  auto r = inserter->paste("Hello");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.failure().description(), "The text could not be pasted, it is on the clipboard: the display is gone");
  executor.advanceBy(2s);
  EXPECT_EQ(*clipboard.content.find("text/plain"), "Hello");
}

TEST_F(PasteTest, AClipboardThatCannotBeTakenIsAFailure) {
  clipboard.content = text("mine");
  clipboard.writeFailure = Failure::system("no display");
  auto r = inserter->paste("Hello");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.failure().description(), "The clipboard could not be taken: no display");
  EXPECT_EQ(keys.pastes, 0);
  EXPECT_EQ(clipboard.content, text("mine"));
}

TEST_F(PasteTest, ARestoreStillWaitingIsDoneWhenTheInserterGoes) {
  clipboard.content = text("mine");
  ASSERT_TRUE(inserter->paste("Hello"));
  inserter.reset();
  EXPECT_EQ(clipboard.content, text("mine"));
  EXPECT_EQ(executor.pending(), 0u);
}

TEST(Spacing, AddsSpacesWhereTheNeighboursCallForThem) {
  using O = std::optional<std::string>;
  struct Case {
    const char* text;
    O before, after;
    const char* expected;
  };
  const Case cases[] = {
      {"world", O("Hello"), {}, " world"},
      {"world", O("Hello "), {}, "world"},
      {"world", O("("), {}, "world"},
      {"world", O("\u00AB"), {}, "world"},
      {"world", O(""), {}, "world"},
      {"world", {}, {}, "world"},
      {", then", O("Hello"), {}, ", then"},
      {". Then", O("Hello"), {}, ". Then"},
      {"\u2019s", O("Anna"), {}, "\u2019s"},
      {"Done.", {}, O("Next"), "Done. "},
      {"Done.", {}, O("42"), "Done. "},
      {"Done.", {}, O(", and"), "Done."},
      {"Done.", {}, O(" next"), "Done."},
      {"word", O("one"), O("two"), " word "},
      {"word", O("one"), O("\u00E9t\u00E9"), " word "},
      {"word!", {}, O("\u4E2D"), "word! "},
      {"word (", {}, O("x"), "word ("},
      {"", O("one"), O("two"), ""},
      {"caf\u0065\u0301", {}, O("x"), "caf\u0065\u0301 "},
  };
  for (const auto& c : cases) EXPECT_EQ(Inserter::spaced(c.text, c.before, c.after), c.expected) << c.text;
}

}  // namespace
}  // namespace vuro
