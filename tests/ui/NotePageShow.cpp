// vuro_note_page_show: one note's page in a window on fakes, for the accessibility test. The
// stand-in service answers summaries and questions; a scripted speaker says a sentence every
// 300 ms while the note records. Prints what the page did: "shown", "copied <text>",
// "recording", "stopped", "deleted". Ends on SIGTERM or when the window closes.
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/Log.h"
#include "core/Paths.h"
#include "core/Services.h"
#include "notes/CalendarSource.h"
#include "notes/Meetings.h"
#include "platform/fake/FakePlatform.h"
#include "platform/qt/QtExecutor.h"
#include "tests/notes/ScriptedSpeech.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestServices.h"
#include "tests/ui/PageShow.h"
#include "ui/kit/DisplayFormats.h"
#include "ui/kit/UiSetup.h"
#include "ui/kit/WindowContext.h"
#include "ui/model/MainModel.h"
#include "ui/render/PageRenderer.h"

Q_IMPORT_QML_PLUGIN(Vuro_UiPlugin)

namespace {

std::atomic<bool> g_stop{false};
void onTerm(int) { g_stop = true; }

using vuro::testing::show::say;

}  // namespace

int main(int argc, char** argv) {
  using namespace vuro;
  using Reply = testing::StandInService::Reply;
  qputenv("QT_QUICK_BACKEND", "software");
  QGuiApplication app(argc, argv);
  ui::configureApplication();
  std::signal(SIGTERM, onTerm);

  int status = 0;
  {
    testing::TempHome home;
    std::filesystem::create_directories(paths::logFolder());
    testing::StandInService service;
    service.useAsServer();
    service.script("notes/summary", Reply::json(200, R"({"title":"Plan","summary":"We agreed to ship on Friday."})"));
    service.script("notes/ask", Reply::json(200, R"({"answer":"You missed the **budget**."})"));
    QtExecutor executor;
    Services services{executor, testing::testServices()};
    services.load();
    FakePlatform fake = makeFakePlatform(executor);
    auto monitor = FakeAudioEngine::source("speakers.monitor", "", "", {48000, 1});
    monitor.isMonitor = true;
    fake.audio().devicesAnswer.sources = {FakeAudioEngine::source("mic", "pci", "internal"), monitor};
    fake.audio().devicesAnswer.defaultSource = "mic";
    testing::notes::ScriptedSpeech speech;
    CalendarSource source{fake.calendar(), nullptr};
    testing::show::SilentReminders center;
    Meetings meetings{executor, source, center, *fake.platform.urls, [] { return Date::now(); }};
    MainModel model(MainModel::Parts{executor, services.workers(), services.notes(), services.clients(), fake.audio(),
                                     speech, meetings});
    DisplayFormats formats("en_US", "UTC");
    WindowContext window(WindowContext::Parts{services, fake.platform, model, formats, &testing::show::sayCopied});

    Note note;
    note.title = "Design review";
    note.duration = 20;
    note.segments = {{0, Note::Source::me, "Shall we look at the new page?"},
                     {6, Note::Source::them, "Yes, the header first."}};
    const Uuid id = note.id;
    services.notes().save(std::move(note));
    model.section.set(MainModel::Section::notes);
    model.openNote.set(id);

    // The speaker: while the note records, a final sentence on the microphone every 300 ms.
    int spoken = 0;
    QTimer speaker;
    speaker.setInterval(300);
    QObject::connect(&speaker, &QTimer::timeout, [&] {
      if (!model.session().isRecording(id) || speech.opened() < 2) return;
      fake.audio().deliverLevel(0.5f);
      ++spoken;
      double at = model.session().recorder().elapsed(executor.now());
      speech.say(speech.opened() - 2, {"live sentence " + std::to_string(spoken), at, at + 0.2, true});
    });
    speaker.start();
    auto recording = model.session().recorder().noteID.subscribeChanges(
        [](const std::optional<Uuid>& now) { say(now ? "recording" : "stopped"); });
    auto deleted = services.notes().changed.connect([&](const ListChange&) {
      if (!services.notes().note(id)) say("deleted");
    });
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, &app, [&app] {
      if (g_stop) app.quit();
    });
    stopper.start(50);

    PageRenderer renderer;
    QString error;
    if (!renderer.load("NoteView", {{"window", QVariant::fromValue(&window)}, {"noteId", QString::fromStdString(id.text())}},
                       QSize(730, 680), &error)) {
      std::fprintf(stderr, "vuro_note_page_show: %s\n", qPrintable(error));
      status = 1;
    } else {
      status = testing::show::showInWindow(app, renderer);
      speaker.stop();
      if (model.session().recorder().isRecording()) {
        bool done = false;
        auto stop = [](Task<void> t, bool* out) -> Task<void> {
          co_await std::move(t);
          *out = true;
        };
        model.spawn(stop(model.session().stopRecording(false), &done));
        while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
      }
      renderer.unload();
      if (!testing::show::reportWarnings(renderer, "vuro_note_page_show")) status = 1;
    }
    speech.release();
    Log::flush();
  }
  return status;
}
