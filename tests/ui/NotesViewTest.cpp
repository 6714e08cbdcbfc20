#include <QAccessible>
#include <QFontInfo>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <fstream>
#include <functional>

#include "notes/CalendarConsent.h"
#include "platform/fake/FakeAudioEngine.h"
#include "platform/fake/FakeCalendar.h"
#include "tests/ui/ViewTestSupport.h"
#include "tests/ui/WindowFixture.h"
#include "ui/kit/Palette.h"

namespace vuro {
namespace {

using Reply = testing::StandInService::Reply;
using testing::notes::event;
using testing::notes::person;
using namespace testing::view;

Date minutesFromNow(double minutes) { return Date{1797516360 - kReferenceDateOffset + minutes * 60}; }

class NotesViewTest : public testing::WindowFixture, protected testing::view::RenderedPage {
 protected:
  NotesViewTest() {
    fake.audio().devicesAnswer.sources = {FakeAudioEngine::source("mic", "pci", "internal")};
    fake.audio().devicesAnswer.defaultSource = "mic";
  }
  void render(QSize size = {730, 680}) {
    window();
    executor.runUntilIdle();
    ASSERT_TRUE(renderer.load("NotesView", {{"window", QVariant::fromValue(&window())}}, size, &error))
        << error.toStdString();
    regrab();
    ASSERT_EQ(image.size(), size);
  }
  void regrab() { image = renderer.grab(); }
  Uuid saveNote(std::string title, double minutesAgo, std::string summary = "", double duration = 0) {
    Note n;
    n.title = std::move(title);
    n.created = minutesFromNow(-minutesAgo);
    n.summary = std::move(summary);
    n.duration = duration;
    services.notes().save(n);
    return n.id;
  }
  void TearDown() override {
    renderer.unload();
    expectNoWarnings();
  }
};

TEST_F(NotesViewTest, TheListPageShowsItsPartsAtTheirPlaces) {
  ASSERT_TRUE(CalendarConsent::give());
  CalendarEvent sync = event("sync", minutesFromNow(24), 45);
  sync.title = "Design sync";
  sync.attendees = {person("Ann", "mailto:ann@example.com"), person("Bob", "mailto:bob@example.com")};
  sync.location = "https://acme.zoom.us/j/123456789";
  fake.calendar().stored.push_back(sync);
  saveNote("Pricing review", 26 * 60, "We keep the price.\nMore later.", 3900);
  saveNote("", 30);
  render();

  EXPECT_EQ(pixel(4, 4), Palette::panel());
  QQuickItem* title = one("title");
  ASSERT_TRUE(title);
  EXPECT_EQ(title->property("text").toString(), "Notes");
  EXPECT_EQ(QFontInfo(title->property("font").value<QFont>()).family(), "Quicksand");
  EXPECT_EQ(sceneRect(title).topLeft(), QPoint(40, 36));
  QRect newNote = sceneRect(one("newNote"));
  EXPECT_EQ(newNote.right() + 1, 690);
  EXPECT_EQ(pixel(newNote.center().x(), newNote.top() + 2), Palette::ink());

  // The meetings card: filled, without an outline, 26 px below the introduction.
  QRect intro = sceneRect(one("introduction"));
  QRect meetingCard = sceneRect(one("meetingCard"));
  EXPECT_EQ(meetingCard.top(), intro.bottom() + 1 + 26);
  EXPECT_EQ(meetingCard.left(), 40);
  EXPECT_EQ(meetingCard.width(), 650);
  EXPECT_EQ(pixel(40, meetingCard.center().y()), Palette::card());
  EXPECT_EQ(QFontInfo(one("meetingTime")->property("font").value<QFont>()).family(), "DejaVu Sans");
  EXPECT_EQ(sceneRect(one("meetingTime")).left(), 40 + 18);

  // The notes card: outlined rows, the rule between them inset 18 px.
  auto rows = named(renderer.page(), "noteRow");
  ASSERT_EQ(rows.size(), 2u);
  QRect first = sceneRect(rows[0]), second = sceneRect(rows[1]);
  EXPECT_EQ(first.top(), meetingCard.bottom() + 1 + 26);
  EXPECT_EQ(pixel(40, first.center().y()), Palette::line());
  EXPECT_EQ(pixel(44, first.center().y()), Palette::card());
  EXPECT_EQ(pixel(40 + 18 + 4, second.top()), Palette::line());
  EXPECT_EQ(pixel(40 + 18 - 4, second.top()), Palette::card());

  // The ask bar: a 44 px capsule 16 px above the bottom, as wide as the column.
  QRect capsule = sceneRect(one("askCapsule"));
  EXPECT_EQ(capsule, QRect(40, 680 - 16 - 44, 650, 44));
  EXPECT_EQ(pixel(capsule.center().x(), capsule.top()), Palette::line());
  EXPECT_EQ(pixel(capsule.center().x(), capsule.top() + 3), Palette::card());

  QStringList texts = shownTexts(renderer.page());
  for (const char* t :
       {"Today", "Design sync", "2:30\u202FPM", "45 min with Ann and Bob, on Zoom", "Join", "Record", "New note",
        "Pricing review", "Dec 16, 12:06\u202FPM, 1 h 5 min", "We keep the price.", "Dec 17, 1:36\u202FPM",
        "Record a meeting or a thought. The transcript appears while people talk, and Vuro writes the summary when "
        "you stop."})
    EXPECT_TRUE(texts.contains(t)) << t;
  EXPECT_FALSE(texts.contains("More later."));
  EXPECT_TRUE(named(renderer.page(), "answerCard").empty());
  EXPECT_TRUE(named(renderer.page(), "recordingMark").empty());
}

TEST_F(NotesViewTest, ALongTitleWrapsOverAsManyLinesAsItNeeds) {
  const QString title = "Ideas for the offsite, the venue, the agenda and who books the train for everyone who comes";
  saveNote(title.toStdString(), 5);
  render({600, 680});
  QQuickItem* shownTitle = one("noteTitle");
  ASSERT_TRUE(shownTitle);
  EXPECT_GT(shownTitle->property("lineCount").toInt(), 1);
  EXPECT_FALSE(shownTitle->property("truncated").toBool());
  EXPECT_EQ(shownTitle->property("text").toString(), title);
  EXPECT_GT(sceneRect(one("meta")).top(), sceneRect(shownTitle).bottom());
}

TEST_F(NotesViewTest, AnEmptyStoreShowsNoNotesCardAndNoAskBar) {
  render();
  EXPECT_TRUE(named(renderer.page(), "noteRow").empty());
  EXPECT_TRUE(named(renderer.page(), "askCapsule").empty());
  QStringList texts = shownTexts(renderer.page());
  EXPECT_TRUE(texts.contains("See today's meetings here"));
  EXPECT_TRUE(texts.contains("Connect calendar"));
}

TEST_F(NotesViewTest, OutsideTextsStayTextAndFetchNothing) {
  const std::string img = "<img src=\"" + service.baseURL() + "/pixel.png\">";
  saveNote("<b>Bold</b> " + img, 5, img + " summary");
  ASSERT_TRUE(CalendarConsent::give());
  CalendarEvent call = event("call", minutesFromNow(30));
  call.title = "<u>Call</u> " + img;
  call.attendees = {person("<b>Ann</b>", "mailto:ann@example.com")};
  fake.calendar().stored.push_back(call);
  model().session().libraryAnswer.set(
      Note::Exchange{Uuid::random(), "<i>What</i>?", "See " + img + " and [more](javascript:x)."});
  render();
  QStringList texts = shownTexts(renderer.page());
  EXPECT_TRUE(texts.contains(QString::fromStdString("<b>Bold</b> " + img)));
  EXPECT_TRUE(texts.contains(QString::fromStdString(img + " summary")));
  EXPECT_TRUE(texts.contains("<i>What</i>?"));
  EXPECT_TRUE(texts.contains(QString::fromStdString("<u>Call</u> " + img)));
  EXPECT_TRUE(texts.contains("30 min with <b>Ann</b>"));
  // Every item showing outside text shows it as plain text, but the answer, which is ours.
  int plain = 0;
  walk(renderer.page(), [&](QQuickItem* i) {
    if (!shown(i) || i->objectName() == "answerText" || !i->property("text").toString().contains("<")) return;
    EXPECT_EQ(i->property("textFormat").toInt(), int(Qt::PlainText)) << i->property("text").toString().toStdString();
    ++plain;
  });
  EXPECT_GE(plain, 5);
  QString answer = one("answerText")->property("text").toString();
  EXPECT_FALSE(answer.contains("<img")) << answer.toStdString();
  EXPECT_FALSE(answer.contains("javascript")) << answer.toStdString();
  QTest::qWait(200);
  regrab();
  EXPECT_TRUE(service.requests("pixel.png").empty());
}

TEST_F(NotesViewTest, AskingShowsTheSpinnerThenTheAnswerAndEmptiesTheField) {
  saveNote("Pricing", 5);
  Reply reply = Reply::json(200, R"({"answer":"Keep it at **ten**."})");
  reply.delay = std::chrono::milliseconds(150);
  service.script("notes/ask-all", reply);
  render();
  QQuickItem* field = one("askField");
  ASSERT_TRUE(field);
  field->setProperty("text", "What about pricing?");
  QMetaObject::invokeMethod(field, "accepted");
  EXPECT_EQ(field->property("text").toString(), "");
  ASSERT_TRUE(testing::notes::drainUntil(executor, [&] { return model().session().askingLibrary.get(); }));
  regrab();
  EXPECT_TRUE(shownTexts(renderer.page()).contains("Reading your notes\u2026"));
  EXPECT_EQ(contentSize(one("reading")), QSizeF(16, 16));  // the spinner draws in all of its box
  EXPECT_FALSE(field->isEnabled());
  ASSERT_TRUE(testing::notes::drainUntil(executor, [&] { return !model().session().askingLibrary.get(); }));
  regrab();
  QStringList texts = shownTexts(renderer.page());
  EXPECT_TRUE(texts.contains("What about pricing?"));
  QString answer = one("answerText")->property("text").toString();
  EXPECT_TRUE(answer.contains("ten") && !answer.contains("**ten**")) << answer.toStdString();
  EXPECT_TRUE(field->isEnabled());
  QRect card = sceneRect(one("answerCard"));
  EXPECT_EQ(pixel(card.left(), card.center().y()), Palette::line());
}

TEST_F(NotesViewTest, ARowOpensItsNoteAndAMissingNoteShowsTheList) {
  Uuid id = saveNote("Standup", 5);
  render();
  // A click in the empty space between the texts and the chevron opens the note too.
  QRect row = sceneRect(one("noteRow"));
  QTest::mouseClick(renderer.window(), Qt::LeftButton, {}, QPoint(450, row.center().y()));
  EXPECT_EQ(model().openNote.get(), id);
  model().openNote.set(std::nullopt);
  regrab();
  QQuickItem* area = nullptr;
  walk(renderer.page(), [&](QQuickItem* i) {
    if (i->objectName() == "rowArea" && shown(i)) area = i;
  });
  ASSERT_TRUE(area);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(area)->text(QAccessible::Name), "Standup");
  press(area);
  EXPECT_EQ(model().openNote.get(), id);
  regrab();
  EXPECT_TRUE(named(renderer.page(), "notesList").empty());
  bool notePage = false;
  walk(renderer.page(), [&](QQuickItem* i) { notePage = notePage || QString(i->metaObject()->className()).startsWith("NoteView"); });
  EXPECT_TRUE(notePage);
  services.notes().deleteNote(id);
  regrab();
  EXPECT_EQ(named(renderer.page(), "notesList").size(), 1u);
}

TEST_F(NotesViewTest, NewNoteRecordsAndIsDisabledWhileANoteRecords) {
  Uuid other = saveNote("Other", 5);
  render();
  press(one("newNote"));
  ASSERT_TRUE(testing::notes::drainUntil(executor, [&] { return model().session().recorder().isRecording(); }));
  EXPECT_EQ(services.notes().notes().size(), 2u);
  // Back on the list while it records: the recording row is marked, New note is off.
  model().openNote.set(std::nullopt);
  regrab();
  EXPECT_FALSE(one("newNote")->isEnabled());
  EXPECT_EQ(named(renderer.page(), "recordingMark").size(), 1u);
  (void)other;
  TaskScope scope(executor);
  scope.spawn(model().session().stopRecording(false));
  ASSERT_TRUE(testing::notes::drainUntil(executor, [&] { return scope.active() == 0; }));
  regrab();
  EXPECT_TRUE(one("newNote")->isEnabled());
}

TEST_F(NotesViewTest, LeavingThePageEndsItsTimers) {
  ASSERT_TRUE(CalendarConsent::give());
  window();
  executor.runUntilIdle();
  const std::size_t before = executor.pending();
  render();
  EXPECT_EQ(executor.pending(), before + 1);  // the meetings card's minute
  renderer.unload();
  EXPECT_EQ(executor.pending(), before);
}

TEST_F(NotesViewTest, AThousandNotesBuildOnlyTheRowsInSight) {
  // Written as files and read at once: a thousand saves would each wait for the disk.
  std::filesystem::create_directories(Note::folder());
  for (int i = 0; i < 1000; ++i) {
    Note n;
    n.title = "Note " + std::to_string(i);
    n.created = minutesFromNow(i - 1000.0);
    std::ofstream(Note::fileFor(n.id)) << *n.fileText();
  }
  services.notes().load();
  render();
  auto rows = named(renderer.page(), "noteRow").size();
  EXPECT_GT(rows, 2u);
  EXPECT_LT(rows, 40u);
}

}  // namespace
}  // namespace vuro
