#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>
#include <gtest/gtest.h>

#include "tests/ui/QtTestApp.h"
#include "ui/kit/InlineFormatter.h"

namespace vuro {
namespace {

// What the rich text shows: its plain text and, per styled piece, the style and the link.
struct Shown {
  QString plain;
  QStringList bold, italic, code, struck, links;  // "text" or "text->href"
  bool images = false;
  bool lists = false;
};

Shown show(const QString& markdown) {
  testing::qtApp();
  QTextDocument doc;
  doc.setHtml(InlineFormatter::formatted(markdown));
  Shown s;
  s.plain = doc.toPlainText();
  for (auto block = doc.begin(); block.isValid(); block = block.next()) {
    if (block.textList()) s.lists = true;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      QTextFragment f = it.fragment();
      QTextCharFormat c = f.charFormat();
      if (c.isImageFormat()) s.images = true;
      if (c.fontWeight() >= QFont::Bold) s.bold << f.text();
      if (c.fontItalic()) s.italic << f.text();
      if (c.fontFixedPitch() || c.fontFamilies().toStringList().contains(u"monospace")) s.code << f.text();
      if (c.fontStrikeOut()) s.struck << f.text();
      if (c.isAnchor()) s.links << f.text() + "->" + c.anchorHref();
    }
  }
  return s;
}

struct Case {
  const char* name;
  QString markdown;
  QString plain;
  QStringList bold = {}, italic = {}, code = {}, struck = {}, links = {};
};

class InlineFormatting : public ::testing::TestWithParam<Case> {};

TEST_P(InlineFormatting, ShowsTheTextWithOnlyItsInlineStyles) {
  const Case& c = GetParam();
  Shown s = show(c.markdown);
  // QTextDocument reads a line break inside a block as U+2029 in toPlainText.
  QString plain = s.plain;
  plain.replace(QChar(0x2029), u'\n').replace(QChar(0x2028), u'\n');
  EXPECT_EQ(plain.toStdString(), c.plain.toStdString());
  EXPECT_EQ(s.bold, c.bold);
  EXPECT_EQ(s.italic, c.italic);
  EXPECT_EQ(s.code, c.code);
  EXPECT_EQ(s.struck, c.struck);
  EXPECT_EQ(s.links, c.links);
  EXPECT_FALSE(s.images);
  EXPECT_FALSE(s.lists);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InlineFormatting,
    ::testing::Values(
        Case{"strong", "a **bold** word", "a bold word", {"bold"}},
        Case{"hyphenLineStaysAsWritten", "Steps:\n- first\n- second", "Steps:\n- first\n- second"},
        Case{"twoBlankLinesKept", "one\n\n\ntwo", "one\n\n\ntwo"},
        Case{"spacesKept", "  two  spaces\tand a tab ", "  two  spaces\tand a tab "},
        Case{"headingNotRead", "# Title\n> quote\n1. one", "# Title\n> quote\n1. one"},
        Case{"emphasisBothMarks", "*one* and _two_", "one and two", {}, {"one", "two"}},
        Case{"strongAndEmphasis", "***both***", "both", {"both"}, {"both"}},
        Case{"codeKeepsItsStars", "run `make *all*` now", "run make *all* now", {}, {}, {"make *all*"}},
        Case{"strikethrough", "~~gone~~ here", "gone here", {}, {}, {}, {"gone"}},
        Case{"arithmeticStays", "2 * 3 * 4", "2 * 3 * 4"},
        Case{"intrawordUnderscoresStay", "snake_case_name", "snake_case_name"},
        Case{"unclosedStays", "**open and `tick", "**open and `tick"},
        Case{"escapes", "\\*not\\* \\[x\\]", "*not* [x]"},
        Case{"crlfIsOneBreak", "a\r\nb\rc", "a\nb\nc"},
        Case{"link", "see [the site](https://example.com/a?b=1&c=2)", "see the site", {}, {}, {}, {},
             {"the site->https://example.com/a?b=1&c=2"}},
        Case{"mailto", "[write](mailto:a@example.com)", "write", {}, {}, {}, {}, {"write->mailto:a@example.com"}},
        Case{"autolink", "<https://example.com>", "https://example.com", {}, {}, {}, {},
             {"https://example.com->https://example.com"}},
        Case{"javascriptLinkLosesTheLink", "[click](javascript:alert(1))", "click"},
        Case{"fileLinkLosesTheLink", "[passwords](file:///etc/passwd)", "passwords"},
        Case{"relativeLinkLosesTheLink", "[here](/a/b)", "here"},
        Case{"quoteInLinkStaysInside", "[x](https://a.example/\"onclick=1)", "x", {}, {}, {}, {},
             {"x->https://a.example/\"onclick=1"}},
        Case{"boldLinkText", "[**big**](https://a.example)", "big", {"big"}, {}, {}, {}, {"big->https://a.example"}},
        Case{"htmlIsText", "<b>not bold</b> & <i>x</i>", "<b>not bold</b> & <i>x</i>"},
        Case{"imageTagIsText", "<img src=http://127.0.0.1:9/x.png> ![alt](http://127.0.0.1:9/y.png)",
             "<img src=http://127.0.0.1:9/x.png> !alt", {}, {}, {}, {}, {"alt->http://127.0.0.1:9/y.png"}},
        Case{"styleTagIsText", "<style>*{color:red}</style><div style=\"x\">", "<style>*{color:red}</style><div style=\"x\">"},
        Case{"empty", "", ""}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(InlineFormatter, OpensOnlyWebAndMailLinks) {
  struct Link {
    const char* url;
    bool openable;
  };
  for (auto [url, openable] : std::initializer_list<Link>{{"https://example.com", true},
                                                          {"HTTP://example.com/x", true},
                                                          {"mailto:a@example.com", true},
                                                          {"http:", false},
                                                          {"http:relative", false},
                                                          {"https://", false},
                                                          {"mailto:", false},
                                                          {"javascript:alert(1)", false},
                                                          {"file:///etc/passwd", false},
                                                          {"ftp://example.com", false},
                                                          {"/relative", false},
                                                          {"", false}})
    EXPECT_EQ(InlineFormatter::isOpenableLink(url), openable) << url;
}

}  // namespace
}  // namespace vuro
