#include "dictation/Rewrite.h"

#include <gtest/gtest.h>

#include "dictation/Inserter.h"

namespace vuro {
namespace {

FocusContext selecting(std::optional<std::string> selected) {
  FocusContext c;
  c.appName = "Mail";
  c.bundleID = "org.example.mail";
  c.selectedText = std::move(selected);
  return c;
}

TEST(RewriteSelection, TellsWhyACommandCannotRewrite) {
  FocusContext secure = selecting("secret");
  secure.isSecure = true;
  FocusContext cut = selecting(std::string(6000, 'a'));
  cut.isSelectionCut = true;  // even when taken with a dictation's smaller limit
  FocusContext secureAndCut = cut;
  secureAndCut.isSecure = true;
  struct Case {
    const char* name;
    std::optional<FocusContext> context;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no snapshot", std::nullopt, "Select text before you speak a command"},
      {"bare cursor", selecting(std::nullopt), "Select text before you speak a command"},
      {"empty selection", selecting(""), "Select text before you speak a command"},
      {"blank selection", selecting(" \n\t\u00A0 "), "Select text before you speak a command"},
      {"password field", secure, "Commands do not work in password fields"},
      {"password before length", secureAndCut, "Commands do not work in password fields"},
      {"too long", cut, "The selection is over 6000 characters"},
  };
  for (const auto& c : cases) {
    auto r = Rewrite::selection(c.context);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.failure().description(), c.message) << c.name;
  }
  EXPECT_EQ(*Rewrite::selection(selecting("  keep my spaces \n")), "  keep my spaces \n");
}

TEST(FocusContext, TellsTheServiceEverythingButTheCut) {
  FocusContext c = selecting("x");
  c.windowTitle = "Inbox";
  c.role = "AXTextArea";
  c.label = "Body";
  c.textBefore = "Hi ";
  c.textAfter = "";
  c.isSecure = true;
  c.isSelectionCut = true;
  EXPECT_EQ(c.fields(), (FocusFields{"Mail", "org.example.mail", "Inbox", "AXTextArea", "Body", "Hi ", "x", "", true}));
}

TEST(InserterKeepingEdges, PutsTheOldWhiteSpaceAroundTheNewText) {
  struct Case {
    std::string old, replacement, result;
  };
  const std::vector<Case> cases = {
      {"  hello\n", "Hi", "  Hi\n"},
      {"hello", "Hi", "Hi"},
      {"\t hello", " Hi ", "\t  Hi "},  // the new text is not trimmed
      {"\u00A0hello\u2003", "Hi", "\u00A0Hi\u2003"},
      {"a b", "c", "c"},
      {"\r\nwörld  ", "Welt", "\r\nWelt  "},
      {" \xA0x ", "y", " y "},  // a stray byte is no blank, even one that looks like U+00A0's
  };
  for (const auto& c : cases) EXPECT_EQ(Inserter::keepingEdges(c.old, c.replacement), c.result) << c.old;
}

}  // namespace
}  // namespace vuro
