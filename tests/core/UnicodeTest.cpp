#include "core/Unicode.h"

#include <gtest/gtest.h>

#include "core/Uuid.h"

namespace vuro {
namespace {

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
