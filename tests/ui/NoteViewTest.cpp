#include <QAccessible>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlNetworkAccessManagerFactory>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextCursor>
#include <functional>
#include <mutex>

#include "tests/ui/NoteFixture.h"
#include "tests/ui/ViewTestSupport.h"
#include "ui/kit/Palette.h"

namespace vuro {
namespace {

using Source = Note::Source;

using namespace testing::view;

// Every request the page's engine would send, recorded and refused.
class RecordingNam final : public QNetworkAccessManager {
 public:
  explicit RecordingNam(QStringList* log) : m_log(log) {}

 protected:
  QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override {
    m_log->append(request.url().toString());
    QNetworkRequest refused(QUrl("about:blank"));
    return QNetworkAccessManager::createRequest(op, refused, data);
  }

 private:
  QStringList* m_log;
};
class RecordingNamFactory final : public QQmlNetworkAccessManagerFactory {
 public:
  QNetworkAccessManager* create(QObject* parent) override {
    auto* nam = new RecordingNam(&requests);
    nam->setParent(parent);
    return nam;
  }
  QStringList requests;
};

class NoteViewTest : public testing::NoteFixture {
 protected:
  void render(const Uuid& id, QSize size = {730, 680}) {
    renderer.engine().setNetworkAccessManagerFactory(&nam);
    ASSERT_TRUE(renderer.load("NoteView",
                              {{"window", QVariant::fromValue(&window())},
                               {"noteId", QString::fromStdString(id.text())}},
                              size, &error))
        << error.toStdString();
    regrab();
  }
  void regrab() {
    image = renderer.grab();
    ASSERT_FALSE(image.isNull());
  }
  QQuickItem* one(const QString& name) { return testing::view::one(renderer.page(), name); }
  QQuickItem* tabButton(const QString& title) {
    QQuickItem* found = nullptr;
    walk(renderer.page(), [&](QQuickItem* i) {
      if (i->property("text").toString() == title && i->inherits("QQuickAbstractButton")) found = i;
    });
    return found;
  }
  void TearDown() override {
    renderer.unload();
    EXPECT_TRUE(renderer.warnings().isEmpty()) << renderer.warnings().join("\n").toStdString();
    EXPECT_TRUE(warnings.list().isEmpty()) << warnings.list().join("\n").toStdString();
    EXPECT_TRUE(nam.requests.isEmpty()) << nam.requests.join("\n").toStdString();
  }

  testing::QtWarnings warnings;
  RecordingNamFactory nam;
  PageRenderer renderer;
  QString error;
  QImage image;
};

TEST_F(NoteViewTest, TheTranscriptTabShowsHeaderParagraphsAndFooter) {
  auto id = saveNote({{0, Source::me, "Shall we start?"}, {5, Source::them, "Yes, <b>go</b> ahead."}}, "", 65);
  render(id);

  // The header: back button framed at the top left, the title in the rounded face.
  QRect back = sceneRect(one("back"));
  EXPECT_EQ(back, QRect(40, 18, 30, 30));
  EXPECT_EQ(image.pixelColor(back.left(), back.center().y()), Palette::line());
  EXPECT_EQ(image.pixelColor(back.left() + 3, back.top() + 3), Palette::card());
  EXPECT_EQ(sceneRect(one("more")).right(), 730 - 40 - 1);
  QQuickItem* title = one("titleField");
  EXPECT_EQ(title->property("text").toString(), "Standup");
  QFont font = title->property("font").value<QFont>();
  EXPECT_EQ(QFontInfo(font).family(), "Quicksand");
  EXPECT_EQ(font.pixelSize(), 32);
  EXPECT_EQ(sceneRect(title).top(), 18 + 30 + 18);
  QStringList texts = shownTexts(renderer.page());
  for (const char* t : {"Thu, Dec 17, 1:06\u202FPM", "1 min", "My notes", "Transcript", "Summary", "1:05", "Me  0:00",
                        "Them  0:05", "Shall we start?", "Yes, <b>go</b> ahead.", "Ask people before you record them.",
                        "Resume"})
    EXPECT_TRUE(texts.contains(t)) << t << "\n" << texts.join("|").toStdString();

  // The selected tab's underline in ink rests on the full-width line.
  QRect line = sceneRect(one("tabLine"));
  EXPECT_EQ(line.left(), 0);
  EXPECT_EQ(line.width(), 730);
  EXPECT_EQ(image.pixelColor(5, line.top()), Palette::line());
  QRect tab = sceneRect(tabButton("Transcript"));
  EXPECT_EQ(tab.bottom() + 1, line.top());
  EXPECT_EQ(image.pixelColor(tab.center().x(), tab.bottom()), Palette::ink());
  QRect other = sceneRect(tabButton("Summary"));
  EXPECT_NE(image.pixelColor(other.center().x(), other.bottom()), Palette::ink());
  EXPECT_EQ(other.left() - tab.right() - 1, 26);

  // The time bar spans the column; the paragraphs follow it.
  QRect bar = sceneRect(one("timeBar"));
  EXPECT_EQ(bar.left(), 40);
  EXPECT_EQ(bar.width(), 650);
  EXPECT_EQ(bar.top(), line.bottom() + 1 + 22);
  EXPECT_EQ(image.pixelColor(bar.left() + 4, bar.center().y()), Palette::card());
  auto paragraphs = named(renderer.page(), "paragraph");
  ASSERT_EQ(paragraphs.size(), 2u);
  EXPECT_EQ(sceneRect(paragraphs[0]).top(), bar.bottom() + 1 + 16);

  // The footer: the record button is as high as the question field.
  QRect record = sceneRect(one("recordButton"));
  QRect field = sceneRect(one("questionField"));
  EXPECT_EQ(record.height(), 44);
  EXPECT_EQ(field.height(), 44);
  EXPECT_EQ(record.left(), 40);
  EXPECT_EQ(field.right(), 730 - 40 - 1);
  EXPECT_EQ(field.left() - record.right() - 1, 12);
  EXPECT_EQ(record.bottom(), 680 - 16 - 1);
}

// However wide the window, every tab starts at the left edge the header, the title and the
// chips start at.
TEST_F(NoteViewTest, AtWideWindowsEveryTabStartsAtTheHeadersLeftEdge) {
  auto id = saveNote({{0, Source::me, "Shall we start?"}}, "We agreed.");
  Note note = *notes().note(id);
  note.exchanges.push_back({Uuid::random(), "Who?", "Anna."});
  notes().save(note);
  render(id, {1140, 680});
  const int left = sceneRect(one("back")).left();
  EXPECT_EQ(left, 40);
  QQuickItem* title = one("titleField");
  EXPECT_EQ(sceneRect(title).left() + title->property("leftPadding").toInt(), left);
  EXPECT_EQ(sceneRect(one("dateChip")).left(), left);
  EXPECT_EQ(sceneRect(one("summary")).left(), left);
  EXPECT_EQ(sceneRect(one("questionCard")).left(), left);
  press(tabButton("Transcript"));
  regrab();
  EXPECT_EQ(sceneRect(one("paragraphText")).left(), left);
  EXPECT_EQ(sceneRect(one("timeBar")).left(), left);
}

TEST_F(NoteViewTest, ALiveTranscriptGrowsAndFollowsTheEnd) {
  auto id = saveNote();
  render(id, {730, 420});
  EXPECT_TRUE(shownTexts(renderer.page()).contains("No transcript yet. Press Record to start."));
  record(id);
  regrab();
  EXPECT_TRUE(shownTexts(renderer.page()).contains("Listening…"));
  EXPECT_TRUE(one("liveDot"));
  EXPECT_TRUE(shownTexts(renderer.page()).contains("Stop"));
  EXPECT_TRUE(shownTexts(renderer.page()).contains("What did I miss?"));
  for (int i = 0; i < 30; ++i) say(i % 2, {"line " + std::to_string(i), i * 10.0, i * 10.0 + 2, true});
  regrab();
  auto* list = qobject_cast<QQuickItem*>(one("transcript"));
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->property("atYEnd").toBool());
  say(0, {"almost said", 400, 401, false});
  regrab();
  // Only the rows in sight are built.
  EXPECT_LT(named(renderer.page(), "paragraph").size(), 30u);
  EXPECT_TRUE(shownTexts(renderer.page()).contains("Almost said"));  // written, not yet ended
}

TEST_F(NoteViewTest, TheSummaryTabShowsTextsFromOutsideAsTextAndFetchesNothing) {
  auto id = saveNote({{0, Source::me, "hi"}},
                     "We **agreed**. <img src=http://127.0.0.1:9/x.png> [site](https://example.com) "
                     "[bad](javascript:alert(1))");
  Note note = *notes().note(id);
  note.exchanges.push_back({Uuid::random(), "<i>Who</i>?", "Anna <img src=http://127.0.0.1:9/y.png>"});
  notes().save(note);
  render(id);
  regrab();
  QQuickItem* summary = one("summary");
  ASSERT_TRUE(summary);
  QString plain;
  QMetaObject::invokeMethod(summary, "getText", Q_RETURN_ARG(QString, plain), Q_ARG(int, 0),
                            Q_ARG(int, summary->property("length").toInt()));
  EXPECT_TRUE(plain.contains("<img src=http://127.0.0.1:9/x.png>")) << plain.toStdString();
  EXPECT_TRUE(plain.startsWith("We agreed.")) << plain.toStdString();
  QString rich = summary->property("text").toString();
  EXPECT_TRUE(rich.contains("https://example.com"));
  EXPECT_FALSE(rich.contains("javascript:"));
  QStringList texts = shownTexts(renderer.page());
  EXPECT_TRUE(texts.contains("Write it again"));
  EXPECT_TRUE(texts.contains("Questions"));
  EXPECT_TRUE(texts.contains("<i>Who</i>?"));
  EXPECT_FALSE(texts.contains("No summary yet."));
  QRect card = sceneRect(one("questionCard"));
  EXPECT_EQ(card.left(), 40);
  EXPECT_EQ(card.width(), 650);
  EXPECT_EQ(image.pixelColor(card.left(), card.center().y()), Palette::line());
  EXPECT_EQ(image.pixelColor(card.left() + 4, card.center().y()), Palette::card());
  QCoreApplication::processEvents();
  // TearDown: no request left the engine.
}

TEST_F(NoteViewTest, TheTypedNotesSurviveALiveSaveWhileTheUserTypes) {
  auto id = saveNote({{0, Source::me, "hi"}});
  Note note = *notes().note(id);
  note.thoughts = "Budget first";
  notes().save(note);
  render(id);
  press(tabButton("My notes"));
  regrab();
  QQuickItem* editor = one("thoughtsEditor");
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->property("text").toString(), "Budget first");
  EXPECT_TRUE(named(renderer.page(), "thoughtsHint").empty());
  // The text starts where the hint does, 40 px in.
  EXPECT_EQ(sceneRect(editor).left() + editor->property("leftPadding").toInt(), 40);
  EXPECT_EQ(first(renderer.page(), "thoughtsHint")->x(), 40);

  editor->forceActiveFocus();
  editor->setProperty("text", "Budget first, then hiring");  // as a keystroke would
  EXPECT_EQ(notes().note(id)->thoughts, "Budget first, then hiring");
  editor->setProperty("cursorPosition", 6);
  QInputMethodEvent compose("ing", {});
  QCoreApplication::sendEvent(renderer.window(), &compose);
  ASSERT_EQ(editor->property("preeditText").toString(), "ing");
  const int cursor = editor->property("cursorPosition").toInt();

  // The recorder's live save republishes the note with one more segment.
  addSegment(id, {5, Source::them, "hello"});
  regrab();
  EXPECT_EQ(editor->property("preeditText").toString(), "ing");
  EXPECT_EQ(editor->property("cursorPosition").toInt(), cursor);
  EXPECT_EQ(editor->property("text").toString(), "Budget first, then hiring");
  QInputMethodEvent cancel;
  QCoreApplication::sendEvent(renderer.window(), &cancel);
  QMetaObject::invokeMethod(editor, "select", Q_ARG(int, 7), Q_ARG(int, 12));
  addSegment(id, {9, Source::them, "again"});
  EXPECT_EQ(editor->property("selectedText").toString(), "first");

  // A change made elsewhere is written in.
  Note changed = *notes().note(id);
  changed.thoughts = "";
  notes().save(changed);
  regrab();
  EXPECT_EQ(editor->property("text").toString(), "");
  EXPECT_EQ(one("thoughtsHint")->property("text").toString(),
            "Type your own notes here. Vuro reads them when it writes the summary.");
}

TEST_F(NoteViewTest, TheTitleFieldKeepsTheCursorThroughALiveSave) {
  auto id = saveNote();
  render(id);
  QQuickItem* title = one("titleField");
  title->forceActiveFocus();
  title->setProperty("text", "Standup notes");
  EXPECT_EQ(notes().note(id)->title, "Standup notes");
  title->setProperty("cursorPosition", 3);
  addSegment(id, {0, Source::me, "hi"});
  EXPECT_EQ(title->property("cursorPosition").toInt(), 3);
}

// The extra space between lines: a wrapped text's line height, less the same text's with its
// spacing taken away for the measurement.
double lineSpacingOf(QQuickItem* text) {
  auto perLine = [text] {
    const int lines = text->property("lineCount").toInt();
    EXPECT_GT(lines, 2) << text->objectName().toStdString();
    return text->property("contentHeight").toDouble() / std::max(lines, 1);
  };
  QObject* spacing = nullptr;
  for (QObject* child : text->children())
    if (child->inherits("vuro::TextLineSpacing")) spacing = child;
  if (!spacing) return 0;
  const double spaced = perLine();
  const QVariant set = spacing->property("spacing");
  spacing->setProperty("spacing", 0);
  const double plain = perLine();
  spacing->setProperty("spacing", set);
  return spaced - plain;
}

TEST_F(NoteViewTest, LongTextsHaveTheirLineSpacing) {
  std::string words;
  for (int i = 0; i < 60; ++i) words += "budget ";
  auto id = saveNote({{0, Source::me, words}}, words);
  Note note = *notes().note(id);
  note.exchanges.push_back({Uuid::random(), "Why?", words});
  note.thoughts = words;
  notes().save(note);
  render(id);
  press(tabButton("Transcript"));
  regrab();
  EXPECT_NEAR(lineSpacingOf(one("paragraphText")), 4, 0.5);
  press(tabButton("Summary"));
  regrab();
  EXPECT_NEAR(lineSpacingOf(one("summary")), 4, 0.5);
  EXPECT_NEAR(lineSpacingOf(one("answer")), 3, 0.5);
  press(tabButton("My notes"));
  regrab();
  QQuickItem* editor = one("thoughtsEditor");
  EXPECT_NEAR(lineSpacingOf(editor), 3, 0.5);
  // Typing a new line keeps the spacing, and the typed notes are what was typed.
  editor->setProperty("text", QString::fromStdString(words) + "\n" + QString::fromStdString(words));
  EXPECT_NEAR(lineSpacingOf(editor), 3, 0.5);
  EXPECT_EQ(notes().note(id)->thoughts, words + "\n" + words);
}

TEST_F(NoteViewTest, AskingFromTheFooterShowsTheAnswerOnTheSummaryTab) {
  auto id = saveNote({{0, Source::me, "We ship on Friday."}});
  render(id);
  QQuickItem* field = one("question");
  field->setProperty("text", "When do we ship?");
  QMetaObject::invokeMethod(field, "accepted");
  ASSERT_TRUE(until([&] { return model().session().asking.get().count(id) > 0; }));
  regrab();
  EXPECT_EQ(field->property("text").toString(), "");
  EXPECT_TRUE(shownTexts(renderer.page()).contains("Thinking…"));
  ASSERT_TRUE(until([&] { return !notes().note(id)->exchanges.empty(); }));
  regrab();
  EXPECT_TRUE(shownTexts(renderer.page()).contains("When do we ship?"));
  EXPECT_FALSE(shownTexts(renderer.page()).contains("Thinking…"));
}

TEST_F(NoteViewTest, DeletingAsksFirst) {
  auto id = saveNote({}, "", 0, "  ");
  model().openNote.set(id);
  render(id);
  QQuickItem* dialog = nullptr;
  auto* menuItem = [&]() -> QObject* {
    for (QObject* o : renderer.page()->findChildren<QObject*>())
      if (o->property("text").toString() == QStringLiteral("Delete note…")) return o;
    return nullptr;
  }();
  ASSERT_TRUE(menuItem);
  QMetaObject::invokeMethod(menuItem, "triggered");
  regrab();
  auto titles = named(renderer.window()->contentItem(), "confirmTitle");
  if (!titles.empty()) dialog = titles.front();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->property("text").toString(), "Delete \"New note\"?");
  EXPECT_TRUE(notes().note(id));
  auto confirm = named(renderer.window()->contentItem(), "confirmDelete");
  ASSERT_EQ(confirm.size(), 1u);
  press(confirm.front());
  EXPECT_FALSE(notes().note(id));
  EXPECT_FALSE(model().openNote.get());
}

// The tabs read as page tabs, the chosen one selected; the record button reads as not
// enabled while another note records, and says why.
TEST_F(NoteViewTest, TabsReadAsPageTabsAndADisabledRecordButtonAsNotEnabled) {
  auto other = saveNote();
  auto id = saveNote({{0, Source::me, "hi"}});
  render(id);
  for (const char* title : {"My notes", "Transcript", "Summary"}) {
    QAccessibleInterface* tab = QAccessible::queryAccessibleInterface(tabButton(title));
    ASSERT_TRUE(tab) << title;
    EXPECT_EQ(tab->role(), QAccessible::PageTab) << title;
    EXPECT_EQ(tab->state().selected, std::string_view(title) == "Transcript") << title;
  }
  QAccessibleInterface* button = QAccessible::queryAccessibleInterface(first(renderer.page(), "record"));
  ASSERT_TRUE(button);
  EXPECT_FALSE(button->state().disabled);
  EXPECT_EQ(button->text(QAccessible::Description), "");
  record(other);
  EXPECT_TRUE(button->state().disabled);
  EXPECT_EQ(button->text(QAccessible::Name), "Resume");
  EXPECT_EQ(button->text(QAccessible::Description), "Another note is recording");
  model().spawn(model().session().stopRecording(false));
  ASSERT_TRUE(until([&] { return !model().session().recorder().noteID.get(); }));
}

TEST_F(NoteViewTest, LeavingThePageEndsItsClock) {
  auto id = saveNote();
  window();
  executor.runUntilIdle();
  const auto before = executor.pending();
  render(id);
  EXPECT_EQ(executor.pending(), before + 1);  // the transcript's clock
  press(tabButton("Summary"));
  // The left tab's items go at the next deferred delete, its clock with them.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(executor.pending(), before);
  press(tabButton("Transcript"));
  EXPECT_EQ(executor.pending(), before + 1);
  renderer.unload();
  EXPECT_EQ(executor.pending(), before);
}

}  // namespace
}  // namespace vuro
