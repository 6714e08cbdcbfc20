// vuro_notes_show: the Notes section over a whole window's services on fakes (a temporary
// home, the stand-in service, today's meetings in a fake calendar, scripted speech, a URL
// opener that only records), for the accessibility test. Shown in a window, it prints what
// the page did ("open <title>", "list", "recording <title>", "answer <text>", "opened <url>")
// and takes commands on standard input ("list": back to the list, "stop": stop recording);
// it ends when its input closes.
// With --out FILE it writes one offscreen frame instead.
#include <QGuiApplication>
#include <QImage>
#include <QQuickWindow>
#include <QSocketNotifier>
#include <QtQml/qqmlextensionplugin.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "core/Log.h"
#include "core/Paths.h"
#include "core/Services.h"
#include "core/async/TaskScope.h"
#include "notes/CalendarConsent.h"
#include "notes/CalendarSource.h"
#include "notes/Meetings.h"
#include "platform/fake/FakeAudioEngine.h"
#include "platform/fake/FakeCalendar.h"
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

using namespace vuro;

using testing::show::say;

class PrintingOpener final : public UrlOpener {
 public:
  Result<void> openUrl(std::string url) override {
    say("opened " + url);
    return {};
  }
  Result<void> openProgram(std::vector<std::vector<std::string>> candidates) override {
    say("program " + (candidates.empty() || candidates[0].empty() ? std::string() : candidates[0][0]));
    return {};
  }
};

Date minutesFrom(Date at, double minutes) { return Date{at.secondsSinceReference + minutes * 60}; }

CalendarEvent meeting(std::string uid, std::string title, Date start, double minutes) {
  CalendarEvent e;
  e.calendar = "personal";
  e.uid = std::move(uid);
  e.title = std::move(title);
  e.start = start;
  e.end = minutesFrom(start, minutes);
  return e;
}

CalendarAttendee person(std::string name) {
  CalendarAttendee a;
  a.address = "mailto:" + name + "@example.com";
  a.name = std::move(name);
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  const bool still = argc == 3 && std::string(argv[1]) == "--out";
  if (still) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_QUICK_BACKEND", "software");
  QGuiApplication app(argc, argv);
  ui::configureApplication();

  testing::TempHome home;
  std::filesystem::create_directories(paths::logFolder());
  testing::StandInService service;
  service.useAsServer();
  service.script("notes/ask-all",
                 testing::StandInService::Reply::json(200, R"({"answer":"You chose to keep the price at **ten** euros."})"));
  (void)CalendarConsent::give();
  int status = 0;
  {
    QtExecutor executor;
    Services services{executor, testing::testServices()};
    services.load();
    FakePlatform fake = makeFakePlatform(executor);
    fake.platform.urls = std::make_unique<PrintingOpener>();
    fake.audio().devicesAnswer.sources = {FakeAudioEngine::source("mic", "pci", "internal")};
    fake.audio().devicesAnswer.defaultSource = "mic";
    const Date now = Date::now();
    CalendarEvent sync = meeting("sync", "Design sync", minutesFrom(now, -10), 45);
    sync.attendees = {person("Ann"), person("Bob"), person("Cy"), person("Di")};
    sync.location = "https://acme.zoom.us/j/123456789";
    fake.calendar().stored.push_back(sync);
    fake.calendar().stored.push_back(meeting("review", "Budget review", minutesFrom(now, 50), 30));

    for (auto [title, summary, hoursAgo, seconds] :
         {std::tuple{"Pricing review", "We keep the price at ten euros.\nAnn checks the costs.", 26.0, 2700.0},
          std::tuple{"Weekly planning", "", 3.0, 1500.0}}) {
      Note note;
      note.title = title;
      note.summary = summary;
      note.created = Date{now.secondsSinceReference - hoursAgo * 3600};
      note.duration = seconds;
      note.segments = {{1, Note::Source::me, "Let us talk about the price."}};
      services.notes().save(std::move(note));
    }

    testing::notes::ScriptedSpeech speech;
    CalendarSource source{fake.calendar(), nullptr};
    testing::show::SilentReminders center;
    Meetings meetings{executor, source, center, *fake.platform.urls, &Date::now};
    MainModel model(MainModel::Parts{executor, services.workers(), services.notes(), services.clients(), fake.audio(),
                                     speech, meetings});
    DisplayFormats formats("en_US", "UTC");
    WindowContext window(WindowContext::Parts{services, fake.platform, model, formats, [](const QString&) {}});

    auto titleOf = [&](const Uuid& id) {
      const Note* note = model.notes().note(id);
      return note ? note->displayTitle() : std::string("?");
    };
    Subscription opened = model.openNote.subscribeChanges([&](const std::optional<Uuid>& id) {
      say(id ? "open " + titleOf(*id) : std::string("list"));
    });
    Subscription recording = model.session().recorder().noteID.subscribeChanges([&](const std::optional<Uuid>& id) {
      if (id) say("recording " + titleOf(*id));
    });
    Subscription answered =
        model.session().libraryAnswer.subscribeChanges([](const std::optional<Note::Exchange>& exchange) {
          if (exchange) say("answer " + exchange->answer);
        });

    TaskScope scope(executor);
    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
      char buffer[256];
      ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
      if (n <= 0) {
        // The driver closed its end: it is done.
        commands.setEnabled(false);
        app.quit();
        return;
      }
      std::string text(buffer, static_cast<std::size_t>(n));
      if (text.find("stop") != std::string::npos) scope.spawn(model.session().stopRecording(false));
      if (text.find("list") != std::string::npos || text.find("stop") != std::string::npos)
        model.openNote.set(std::nullopt);
    });
    commands.setEnabled(!still);

    PageRenderer renderer;
    QString error;
    if (!renderer.load("NotesView", {{"window", QVariant::fromValue(&window)}}, {730, 680}, &error)) {
      std::fprintf(stderr, "vuro_notes_show: %s\n", qPrintable(error));
      status = 1;
    } else if (still) {
      // The calendar answers on the loop: let it.
      for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      QImage image = renderer.grab();
      if (image.isNull() || !image.save(argv[2], "PNG")) status = 1;
    } else {
      status = testing::show::showInWindow(app, renderer);
    }
    if (!testing::show::reportWarnings(renderer, "vuro_notes_show")) status = 1;
    renderer.unload();
    speech.release();
    Log::flush();
  }
  return status;
}
