#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

#include "platform/fake/FakeAccessibility.h"
#include "platform/fake/FakeAudioEngine.h"
#include "tests/support/Async.h"
#include "tests/ui/ViewTestSupport.h"
#include "tests/ui/WindowFixture.h"
#include "ui/kit/Palette.h"
#include "ui/model/SetupModel.h"
#include "ui/render/PageRenderer.h"
#include "ui/setup/SetupContext.h"

namespace vuro {
namespace {

class SetupViewTest : public testing::WindowFixture {
 protected:
  SetupViewTest() {
    AudioSource mic;
    mic.name = "mic";
    mic.format = {48000, 1};
    microphone = mic;
    fake.audio().devicesAnswer.access = AudioAccess::granted;
    fake.audio().devicesAnswer.sources = {mic};
    fake.accessibility().isTrusted = true;
  }
  SetupModel& setup() {
    if (!m_setup) {
      m_setup = std::make_unique<SetupModel>(executor, fake.audio(), fake.accessibility(), services.settings(),
                                             [this](std::vector<std::vector<std::string>> programs) {
                                               opened.push_back(std::move(programs));
                                               return Result<void>();
                                             });
      executor.runUntilIdle();
      m_context = std::make_unique<SetupContext>(*m_setup);
    }
    return *m_setup;
  }
  SetupContext& context() {
    (void)setup();
    return *m_context;
  }
  void writeHotkey(const std::string& hotkey) {
    Config c = services.settings().config();
    c.hotkey = hotkey;
    ASSERT_TRUE(services.settings().set(c));
  }
  QQuickItem* find(const char* name) { return renderer.page()->findChild<QQuickItem*>(name); }
  // Over the item tree: a list's rows are items of its content, not children of the page.
  static void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& out) {
    if (item->objectName() == name) out << item;
    for (auto* child : item->childItems()) collect(child, name, out);
  }

  AudioSource microphone;
  std::vector<std::vector<std::vector<std::string>>> opened;
  PageRenderer renderer;
  ~SetupViewTest() override {
    renderer.unload();
    m_context.reset();
    m_setup.reset();
  }

 private:
  std::unique_ptr<SetupModel> m_setup;
  std::unique_ptr<SetupContext> m_context;
};

// The texts follow the permissions and name the dictation key by this keyboard's names.
TEST_F(SetupViewTest, TextsFollowTheModel) {
  struct Case {
    std::string hotkey;
    QString key;
  } keys[] = {{"fn", "Fn"}, {"rightCommand", "right Super"}, {"rightOption", "right Alt"}, {"capsLock", "right Alt"}};
  for (const auto& k : keys) {
    writeHotkey(k.hotkey);
    SetupContext& c = context();
    setup().refresh();
    executor.runUntilIdle();
    EXPECT_TRUE(c.ready());
    EXPECT_EQ(c.title(), QString("Vuro is ready"));
    EXPECT_EQ(c.explanation(), "Hold " + k.key + ", speak and let go. The text appears where you are typing.");
    EXPECT_EQ(c.practiceHint(), "Hold " + k.key + ", say something and let go.");
    EXPECT_EQ(c.closeTitle(), QString("Done"));
  }
  // Fn where this desktop never reports it: the ready texts say which key to choose instead.
  writeHotkey("fn");
  setup().refresh();
  executor.runUntilIdle();
  context().setKeysSeen([](HotkeyKey key) { return key != HotkeyKey::fn; });
  const QString advice("Fn cannot be seen on this desktop: choose right Alt or right Super as the dictation key in "
                       "Settings.");
  EXPECT_EQ(context().explanation(), advice);
  EXPECT_EQ(context().practiceHint(), advice);
  writeHotkey("rightOption");
  setup().refresh();
  executor.runUntilIdle();

  QSignalSpy changed(&context(), &SetupContext::changed);
  fake.accessibility().isTrusted = false;
  setup().refresh();
  executor.runUntilIdle();
  EXPECT_EQ(changed.count(), 1);
  EXPECT_FALSE(context().ready());
  EXPECT_EQ(context().title(), QString("Give Vuro access"));
  EXPECT_EQ(context().explanation(), QString("You grant this once. Vuro listens only while you hold right Alt."));
  EXPECT_EQ(context().practiceHint(), QString("Allow the above first."));
  EXPECT_EQ(context().closeTitle(), QString("Close"));
  // A second refresh with nothing new publishes nothing.
  setup().refresh();
  executor.runUntilIdle();
  EXPECT_EQ(changed.count(), 1);
}

TEST_F(SetupViewTest, TheMicrophoneRowByItsStatus) {
  fake.audio().devicesAnswer.access = AudioAccess::notAllowed;  // the desktop's privacy switch
  EXPECT_FALSE(context().microphoneDone());
  EXPECT_EQ(context().microphoneAction(), QString("Open Settings"));
  context().allowMicrophone();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], SetupModel::microphonePane());
  context().allowAccessibility();
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1], SetupModel::accessibilityPane());
  fake.audio().devicesAnswer.access = AudioAccess::granted;
  setup().refresh();
  executor.runUntilIdle();
  EXPECT_TRUE(context().microphoneDone());
  QSignalSpy closing(&context(), &SetupContext::closeRequested);
  context().close();
  EXPECT_EQ(closing.count(), 1);
}

// The Accessibility row's hint: the desktop's own advice where it has one (under Wayland the
// command that gives the input devices), else the switch of the system settings.
TEST_F(SetupViewTest, TheAccessibilityHintIsTheDesktopsAdviceWhereItHasOne) {
  fake.accessibility().isTrusted = false;
  EXPECT_EQ(context().accessibilityHint(),
            QString("Already on? Turn assistive technologies off and on again in the system settings."));
  fake.accessibility().advice = "Add yourself to the input group: sudo usermod -aG input $USER";
  EXPECT_EQ(context().accessibilityHint(), QString("Add yourself to the input group: sudo usermod -aG input $USER"));
}

// Drawn offscreen: 540 px wide on the panel colour, the practice box enabled and focused
// once ready and disabled with its hint before; the hint goes while the box holds text.
TEST_F(SetupViewTest, RendersBothStates) {
  testing::QtWarnings warnings;
  fake.accessibility().isTrusted = false;
  QString error;
  ASSERT_TRUE(renderer.load("SetupView", {{"window", QVariant::fromValue(&window())},
                                          {"setup", QVariant::fromValue(&context())}},
                            {540, 760}, &error))
      << error.toStdString();
  QQuickItem* practice = find("practice");
  QQuickItem* hint = find("practiceHint");
  ASSERT_TRUE(practice && hint);
  EXPECT_EQ(renderer.page()->implicitWidth(), 540);
  EXPECT_FALSE(practice->isEnabled());
  EXPECT_TRUE(hint->isVisible());
  EXPECT_EQ(hint->property("text").toString(), QString("Allow the above first."));
  renderer.window()->requestActivate();
  QImage image = renderer.grab();
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.pixelColor(4, 4), Palette::panel());
  // The permissions card starts at the column's edge.
  QQuickItem* card = find("permissions");
  ASSERT_TRUE(card);
  const QPointF cardAt = card->mapToScene({0, 0});
  EXPECT_EQ(cardAt.x(), 36);
  EXPECT_EQ(image.pixelColor(int(cardAt.x()) + 40, int(cardAt.y()) + 5), Palette::card());
  // The Accessibility row shows its button and its hint; the Microphone row its check mark.
  QQuickItem* accessibility = find("accessibility");
  ASSERT_TRUE(accessibility);
  EXPECT_TRUE(accessibility->findChild<QQuickItem*>("hint")->isVisible());
  EXPECT_TRUE(accessibility->findChild<QQuickItem*>("action")->isVisible());
  EXPECT_TRUE(find("microphone")->findChild<QQuickItem*>("done")->isVisible());
  EXPECT_FALSE(find("microphone")->findChild<QQuickItem*>("action")->isVisible());
  // The mark and the button both end 18 px inside the card's right edge.
  const int cardRight = int(cardAt.x() + card->width());
  auto rightOf = [](QQuickItem* i) { return qRound(i->mapToScene({i->width(), 0}).x()); };
  EXPECT_EQ(rightOf(find("microphone")->findChild<QQuickItem*>("done")), cardRight - 18);
  EXPECT_EQ(rightOf(accessibility->findChild<QQuickItem*>("action")), cardRight - 18);

  fake.accessibility().isTrusted = true;
  setup().refresh();
  executor.runUntilIdle();
  (void)renderer.grab();
  EXPECT_TRUE(practice->isEnabled());
  EXPECT_TRUE(practice->hasActiveFocus());
  EXPECT_EQ(find("close")->property("text").toString(), QString("Done"));
  EXPECT_EQ(hint->property("text").toString(), QString("Hold right Alt, say something and let go."));
  practice->setProperty("text", QString("x"));
  EXPECT_FALSE(hint->isVisible());
  practice->setProperty("text", QString());
  EXPECT_TRUE(hint->isVisible());
  // Withdrawn while the box holds text: disabled, unfocused, the text kept.
  practice->setProperty("text", QString("kept"));
  fake.accessibility().isTrusted = false;
  setup().refresh();
  executor.runUntilIdle();
  EXPECT_FALSE(practice->isEnabled());
  EXPECT_FALSE(practice->hasActiveFocus());
  EXPECT_EQ(practice->property("text").toString(), QString("kept"));
  EXPECT_EQ(renderer.warnings(), QStringList());
  renderer.unload();
  EXPECT_EQ(warnings.list(), QStringList());
}

// The vocabulary page drawn with three words: the card under the add row, one row each.
TEST_F(SetupViewTest, RendersTheDictionaryPage) {
  testing::QtWarnings warnings;
  Config c = Config::load().value();
  c.vocabulary = {"Anna", "Zo\u00eb", "Plovdiv"};
  ASSERT_TRUE(c.write());
  QString error;
  ASSERT_TRUE(renderer.load("DictionaryView", {{"window", QVariant::fromValue(&window())}}, {730, 680}, &error))
      << error.toStdString();
  QImage image = renderer.grab();
  ASSERT_FALSE(image.isNull());
  QList<QQuickItem*> words;
  collect(renderer.page(), "word", words);
  ASSERT_EQ(words.size(), 3);
  QList<QQuickItem*> found;
  collect(renderer.page(), "addField", found);
  ASSERT_EQ(found.size(), 1);
  QQuickItem* field = found[0];
  ASSERT_TRUE(field);
  EXPECT_EQ(field->height(), 40);
  EXPECT_EQ(field->mapToScene({0, 0}).x(), 40);
  found.clear();
  collect(renderer.page(), "add", found);
  ASSERT_EQ(found.size(), 1);
  EXPECT_FALSE(found[0]->isEnabled());
  // The first word's row lies 18 px under the field, on the card colour.
  qreal top = 1e9;
  for (auto* w : words) top = std::min(top, w->mapToScene({0, w->height() / 2}).y());
  const qreal fieldBottom = field->mapToScene({0, field->height()}).y();
  EXPECT_NEAR(top - fieldBottom, 18 + 11 + 12, 1);
  EXPECT_EQ(image.pixelColor(60, int(fieldBottom) + 18 + 4), Palette::card());
  EXPECT_EQ(image.pixelColor(60, int(fieldBottom) + 9), Palette::panel());
  EXPECT_EQ(renderer.warnings(), QStringList());
  renderer.unload();
  EXPECT_EQ(warnings.list(), QStringList());
}

// The panel shows exactly one of its cases: the form, the spinner, the waiting note, the
// signed-in address.
TEST_F(SetupViewTest, TheSignInPanelShowsOneCase) {
  testing::QtWarnings warnings;
  service.scriptSignIn("ann@example.com", "token-1", 1, 1);
  QString error;
  ASSERT_TRUE(renderer.load("SignInPanel", {{"window", QVariant::fromValue(&window())}}, {460, 200}, &error))
      << error.toStdString();
  auto shown = [this] {
    QStringList out;
    for (const char* name : {"emailField", "sending", "waiting", "useAnotherEmail", "signedInAddress", "signOut"}) {
      QList<QQuickItem*> found;
      collect(renderer.page(), name, found);
      if (found.size() == 1 && found[0]->isVisible()) out << name;
    }
    return out;
  };
  EXPECT_EQ(shown(), QStringList({"emailField"}));
  // The spinners draw in all of their 16 px boxes.
  auto spinnerDrawn = [this](const char* name) {
    QList<QQuickItem*> found;
    collect(renderer.page(), name, found);
    return found.size() == 1 && testing::view::contentSize(found[0]) == QSizeF(16, 16);
  };
  services.account().startSignIn("ann@example.com");
  EXPECT_EQ(shown(), QStringList({"sending"}));
  EXPECT_TRUE(spinnerDrawn("sending"));
  ASSERT_TRUE(testing::runUntil(executor, [&] { return services.account().signIn().state == AccountStore::SignIn::State::waiting; }));
  EXPECT_EQ(shown(), QStringList({"waiting", "useAnotherEmail"}));
  EXPECT_TRUE(spinnerDrawn("waitingSpinner"));
  ASSERT_TRUE(testing::runUntil(executor, [&] {
    executor.advanceBy(std::chrono::seconds(1));
    return services.account().signedIn();
  }));
  EXPECT_EQ(shown(), QStringList({"signedInAddress", "signOut"}));
  QImage image = renderer.grab();
  EXPECT_FALSE(image.isNull());
  EXPECT_EQ(renderer.warnings(), QStringList());
  renderer.unload();
  EXPECT_EQ(warnings.list(), QStringList());
}

}  // namespace
}  // namespace vuro
