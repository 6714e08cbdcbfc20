#include "tests/ui/WindowFixture.h"

#include "ui/render/PageRenderer.h"

namespace vuro {
namespace {

class WindowContextTest : public testing::WindowFixture {};

// Every page the window shows is built from the one context, without a warning.
TEST_F(WindowContextTest, EveryPageBuildsFromTheContext) {
  testing::QtWarnings warnings;
  const std::vector<std::pair<QString, QVariantMap>> pages = {
      {"NotesView", {}},
      {"NoteView", {{"noteId", QString()}}},
      {"SettingsView", {}},
      {"DictionaryView", {}},
      {"SignInPanel", {}},
  };
  for (const auto& [type, extra] : pages) {
    PageRenderer renderer;
    QVariantMap properties = extra;
    properties["window"] = QVariant::fromValue(&window());
    QString error;
    ASSERT_TRUE(renderer.load(type, properties, {730, 680}, &error)) << type.toStdString() << ": " << error.toStdString();
    EXPECT_EQ(renderer.warnings(), QStringList()) << type.toStdString();
    renderer.unload();
  }
  EXPECT_EQ(warnings.list(), QStringList());
}

}  // namespace
}  // namespace vuro
