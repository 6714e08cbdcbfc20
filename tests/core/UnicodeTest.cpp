#include "core/Unicode.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/Utf8.h"
#include "core/Uuid.h"

namespace vuro {
namespace {

TEST(Utf8, DecodesCodePointsAndStepsOverIllFormedStarts) {
  struct Case {
    std::string bytes;
    std::vector<char32_t> decoded;  // one per call, until the end
  };
  const char32_t bad = utf8::kInvalid;
  const std::vector<Case> cases = {
      {"a\u00e9\u20ac\U0001F600", {U'a', 0xE9, 0x20AC, 0x1F600}},
      {"\x80x", {bad, U'x'}},                  // a stray continuation byte
      {"\xC3", {bad}},                         // cut short at the end
      {"\xE2\x82x", {bad, U'x'}},             // cut short: the two bytes go as one
      {"\xC0\xAF", {bad, bad}},               // overlong
      {"\xED\xA0\x80", {bad, bad, bad}},     // a surrogate
      {"\xF4\x90\x80\x80", {bad, bad, bad, bad}},  // beyond U+10FFFF
      {"\xEF\xBF\xBD", {0xFFFD}},            // the replacement character itself is fine
  };
  for (const auto& c : cases) {
    std::vector<char32_t> got;
    for (std::size_t i = 0; i < c.bytes.size();) got.push_back(utf8::next(c.bytes, i));
    EXPECT_EQ(got, c.decoded) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(unicode::isValidUtf8(c.bytes), std::find(got.begin(), got.end(), bad) == got.end());
  }
}

TEST(Unicode, BlanksAreSpaceSeparatorsAndLineBreaks) {
  EXPECT_EQ(unicode::trimmed("\u00a0\t hi there\u2029\u0085\r\n"), "hi there");
  EXPECT_TRUE(unicode::isBlankText("\u3000\u2028 \n"));
  EXPECT_FALSE(unicode::isBlankText("\u200b"));  // zero-width space is no blank
  EXPECT_EQ(unicode::splitAtBlanks(" a\u00a0b\n\nc "), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(Unicode, GraphemesNeverSplitClustersOrSequences) {
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // one cluster
  const std::string text = "e\u0301" + family + "x\r\n";
  EXPECT_EQ(unicode::graphemeCount(text), 4u);
  EXPECT_EQ(unicode::prefixGraphemes(text, 1), "e\u0301");
  EXPECT_EQ(unicode::prefixGraphemes(text, 2), "e\u0301" + family);
  EXPECT_EQ(unicode::prefixGraphemes(text, 10), text);
  EXPECT_EQ(unicode::graphemeCount("ab\r\n"), 3u);
}

TEST(Unicode, CanonicalEquivalenceAndFolding) {
  EXPECT_TRUE(unicode::canonicallyEqual("caf\u00e9", "cafe\u0301"));
  EXPECT_FALSE(unicode::canonicallyEqual("cafe", "caf\u00e9"));
  EXPECT_EQ(unicode::foldCase("Stra\u00dfe ABC"), "strasse abc");
}

TEST(Unicode, Utf8ValidityAndControls) {
  EXPECT_TRUE(unicode::isValidUtf8("a\u00e9\U0001F600"));
  for (const char* bad : {"\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x82", "\x80"})
    EXPECT_FALSE(unicode::isValidUtf8(bad)) << bad;
  EXPECT_EQ(unicode::withoutControls("Head\x1b[31mset\n\u0085\x7f"), "Head[31mset");
  EXPECT_EQ(unicode::utf16Length("a\U0001F600"), 3u);
  EXPECT_EQ(unicode::repaired("ok \u00e9"), "ok \u00e9");
  EXPECT_EQ(unicode::repaired("a\xff b\xe2\x82"), "a\uFFFD b\uFFFD");
  EXPECT_TRUE(unicode::isValidUtf8(unicode::repaired("\xed\xa0\x80\xc0\xaf")));
}

TEST(UuidText, UpperCaseOutputStrictInput) {
  auto u = Uuid::random();
  EXPECT_EQ(u.text().size(), 36u);
  EXPECT_EQ(Uuid::parse(u.text()), u);
  auto parsed = Uuid::parse("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->text(), "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
  for (const char* bad : {"", "../x", "{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}", "0A1B2C3D4E5F4A6B8C7D9E0F1A2B3C4D",
                          "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4G", "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D\n"})
    EXPECT_FALSE(Uuid::parse(bad)) << bad;
  EXPECT_FALSE(Uuid::parse(std::string("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4\0", 36)));
  EXPECT_NE(Uuid::random(), Uuid::random());
}

}  // namespace
}  // namespace vuro
