#include <gtest/gtest.h>

#include "ui/kit/KeyName.h"

namespace vuro {
namespace {

TEST(KeyName, NamesTheKeysOfThisKeyboard) {
  struct Case {
    const char* stored;
    const char* shown;
  };
  for (const Case& c : {Case{"fn", "Fn"}, Case{"rightCommand", "right Super"}, Case{"rightOption", "right Alt"},
                        // An unknown name is the default key.
                        Case{"", "right Alt"}, Case{"leftShift", "right Alt"}, Case{"FN", "right Alt"}}) {
    EXPECT_EQ(keyName(QString::fromUtf8(c.stored)), QString::fromUtf8(c.shown)) << c.stored;
  }
}

}  // namespace
}  // namespace vuro
