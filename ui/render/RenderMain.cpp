// vuro_render: draws one page of the windows offscreen to a PNG, at the page's size in the
// main window (1000 x 700 minus the sidebar and margins), with the history of a file or a
// built-in sample, at a fixed time, locale and time zone when asked. With --show it keeps the
// page open in a window instead and prints what the page asks of its owner, for the
// accessibility test. With --window it draws the whole main window instead, on any section
// and at any size (--section, --width, --height), or the setup window (--section setup).
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QImage>
#include <QtQml/qqmlextensionplugin.h>
#include <QQuickItem>
#include <QQuickWindow>
#include <cstdio>
#include <memory>
#include <string_view>
#include <filesystem>

#include "core/HistoryStore.h"
#include "core/Paths.h"
#include "core/Services.h"
#include "core/async/ManualExecutor.h"
#include "notes/CalendarSource.h"
#include "notes/Meetings.h"
#include "platform/fake/FakeAudioEngine.h"
#include "platform/fake/FakePlatform.h"
#include "platform/qt/QtExecutor.h"
#include "ui/kit/DisplayFormats.h"
#include "ui/kit/UiSetup.h"
#include "ui/kit/WindowContext.h"
#include "ui/main/HomeContext.h"
#include "ui/model/MainModel.h"
#include "ui/model/SetupModel.h"
#include "ui/render/PageRenderer.h"
#include "ui/setup/SetupContext.h"

Q_IMPORT_QML_PLUGIN(Vuro_UiPlugin)

namespace {

using vuro::Date;
using vuro::Dictation;

// A week of plausible dictations ending at `now`, oldest appended first.
void addSample(vuro::HistoryStore& store, Date now) {
  struct Sample {
    double hoursAgo;
    const char* app;
    const char* kind;
    const char* raw;
    const char* text;
    double seconds;
  };
  const Sample samples[] = {
      {98, "Mail", "dictation", "lets move the review to thursday", "Let's move the review to Thursday.", 1.4},
      {51, "Terminal", "command", "make this a bulleted list", "- Buy milk\n- Call the bank\n- Book the train", 2.1},
      {27, "Text Editor", "dictation", "the build is green again thanks to the new cache",
       "The build is green again, thanks to the new cache.", 1.1},
      {26.5, "Chat", "dictation", "sounds good see you at three", "Sounds good, see you at three.", 0.9},
      {3, "Mail", "dictation",
       "hi anna thanks for the notes from yesterday i went through them and added two questions about the budget",
       "Hi Anna, thanks for the notes from yesterday. I went through them and added two questions about the "
       "budget for the second quarter, and one about the hiring plan.",
       1.3},
      {1.2, "Browser", "dictation", "search flights to sofia in march", "Search flights to Sofia in March", 1.2},
      {0.3, "Chat", "dictation", "on my way", "On my way!", 0.8},
  };
  for (const auto& s : samples) {
    Dictation d;
    d.date = Date{now.secondsSinceReference - s.hoursAgo * 3600};
    d.appName = s.app;
    d.kind = s.kind;
    d.raw = s.raw;
    d.text = s.text;
    d.seconds = s.seconds;
    store.append(std::move(d));
  }
}

// Two notes for the Notes section: one recorded, summarized and questioned, one only typed.
vuro::Uuid addSampleNotes(vuro::NotesStore& notes, Date now) {
  using Source = vuro::Note::Source;
  vuro::Note typed;
  typed.title = "Ideas for the offsite, the venue, the agenda and who books the train for everyone";
  typed.created = Date{now.secondsSinceReference - 26 * 3600};
  typed.thoughts = "Ask about the train times.";
  notes.save(typed);
  vuro::Note note;
  note.title = "Design review";
  note.created = Date{now.secondsSinceReference - 3 * 3600};
  note.duration = 754;
  note.thoughts = "Header first, then the tabs.\nCheck the narrow window.";
  note.segments = {{0, Source::me, "Shall we start with the header? I think it needs the most work."},
                   {6, Source::them, "Yes, the header first. Then the tabs, and the footer if there is time left."},
                   {31, Source::me, "Good. The title should line up with the back button and the chips."}};
  note.summary = "We agreed to **ship on Friday**. The header comes first, then the tabs.\n\n- Anna checks the "
                 "narrow window\n- Ben writes the release notes";
  note.exchanges = {{vuro::Uuid::random(), "Who owns the release notes?", "Ben writes the *release notes*."}};
  vuro::Uuid id = note.id;
  notes.save(std::move(note));
  return id;
}

// The whole window's content, over a scratch home that holds the sample week and notes, with
// the fake platform (nothing records, nothing is sent).
int renderWindow(const QString& out, Date at, const std::string& locale, const std::string& zone, QSize size,
                 const QString& section) {
  class Silent final : public vuro::ReminderCenter {
   public:
    vuro::Task<bool> replace(std::vector<vuro::Reminder>) override { co_return true; }
  };
  const auto home = std::filesystem::temp_directory_path() /
                    ("vuro-render-home-" + std::to_string(QCoreApplication::applicationPid()));
  std::filesystem::remove_all(home);
  std::filesystem::create_directories(home);
  vuro::paths::setHomeForTesting(home);
  int status = 0;
  {
    vuro::ManualExecutor executor;
    vuro::Services::Options options;
    options.device = {"render", "This computer"};
    options.workerThreads = 1;
    vuro::Services services(executor, options);
    services.load();
    addSample(services.history(), at);
    const vuro::Uuid noteId = addSampleNotes(services.notes(), at);
    vuro::FakePlatform fake = vuro::makeFakePlatform(executor);
    vuro::CalendarSource source(*fake.platform.calendar, nullptr);
    Silent center;
    vuro::Meetings meetings(executor, source, center, *fake.platform.urls, [at] { return at; });
    vuro::MainModel model(vuro::MainModel::Parts{executor, services.workers(), services.notes(), services.clients(),
                                                 *fake.platform.audio, *fake.platform.speech, meetings});
    vuro::DisplayFormats formats(locale, zone);
    vuro::WindowContext context(vuro::WindowContext::Parts{services, fake.platform, model, formats,
                                                           [](const QString&) {}, [at] { return at; }});
    using Section = vuro::MainModel::Section;
    if (section == "notes" || section == "note") model.section.set(Section::notes);
    if (section == "note") model.openNote.set(noteId);
    if (section == "vocabulary") model.section.set(Section::dictionary);
    if (section == "settings") model.section.set(Section::settings);
    // The setup window: the microphone allowed, Accessibility still to be allowed.
    fake.audio().devicesAnswer.access = vuro::AudioAccess::granted;
    vuro::SetupModel setupModel(executor, *fake.platform.audio, *fake.platform.accessibility, services.settings(),
                                [](std::vector<std::vector<std::string>>) { return vuro::Result<void>(); });
    vuro::SetupContext setup(setupModel);
    executor.runUntilIdle();
    vuro::PageRenderer renderer;
    QString error;
    const bool loaded =
        section == "setup"
            ? renderer.load("SetupView", {{"window", QVariant::fromValue(&context)}, {"setup", QVariant::fromValue(&setup)}},
                            QSize(540, size.height()), &error)
            : renderer.load("MainView", {{"window", QVariant::fromValue(&context)}}, size, &error);
    // The setup window takes its content's height.
    if (loaded && section == "setup") renderer.window()->resize(540, qRound(renderer.page()->implicitHeight()));
    executor.runUntilIdle();
    if (!loaded) {
      std::fprintf(stderr, "vuro_render: %s\n", qPrintable(error));
      status = 1;
    } else {
      QImage image = renderer.grab();
      for (const auto& w : renderer.warnings()) std::fprintf(stderr, "vuro_render: %s\n", qPrintable(w));
      if (image.isNull() || !image.save(out, "PNG")) {
        std::fprintf(stderr, "vuro_render: cannot write %s\n", qPrintable(out));
        status = 1;
      } else if (!renderer.warnings().isEmpty()) {
        status = 1;
      }
    }
    renderer.unload();
  }
  vuro::paths::setHomeForTesting({});
  std::filesystem::remove_all(home);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  bool show = false;
  for (int i = 1; i < argc; ++i) show = show || std::string_view(argv[i]) == "--show";
  if (!show) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_QUICK_BACKEND", "software");
  QGuiApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription("Renders a page of the windows to a PNG.");
  parser.addHelpOption();
  QCommandLineOption page("page", "The page: home.", "name", "home");
  QCommandLineOption out("out", "The PNG to write.", "file");
  QCommandLineOption history("history", "A history.jsonl to show (read, never written).", "file");
  QCommandLineOption sample("sample", "Show a built-in week of dictations.");
  QCommandLineOption now("now", "The time shown, in seconds since 1970.", "seconds");
  QCommandLineOption locale("locale", "The locale, e.g. en_US.", "name", "en_US");
  QCommandLineOption zone("zone", "The time zone, e.g. Europe/Sofia.", "name", "UTC");
  QCommandLineOption width("width", "Width in pixels.", "px", "730");
  QCommandLineOption height("height", "Height in pixels.", "px", "680");
  QCommandLineOption signedIn("signed-in", "Show the page signed in.");
  QCommandLineOption historyOff("history-off", "Show the page with history keeping off.");
  QCommandLineOption hotkey("hotkey", "The dictation key's stored name.", "name", "rightOption");
  QCommandLineOption window("show", "Show the page in a window until it is closed; no PNG.");
  QCommandLineOption whole("window", "Draw the whole main window (1000 x 700) with the sample week.");
  QCommandLineOption section("section", "With --window: home, notes, note, vocabulary, settings or setup.", "name",
                             "home");
  parser.addOptions({page, out, history, sample, now, locale, zone, width, height, signedIn, historyOff, hotkey, window,
                     whole, section});
  parser.process(app);
  const Date at = parser.isSet(now) ? Date{parser.value(now).toDouble() - vuro::kReferenceDateOffset} : Date::now();
  if (parser.isSet(whole) && !show && parser.isSet(out)) {
    vuro::ui::configureApplication();
    const QSize size(parser.isSet(width) ? parser.value(width).toInt() : 1000,
                     parser.isSet(height) ? parser.value(height).toInt() : 700);
    const QStringList sections{"home", "notes", "note", "vocabulary", "settings", "setup"};
    if (!sections.contains(parser.value(section)) || size.width() <= 0 || size.height() <= 0) {
      std::fprintf(stderr, "vuro_render: sections: %s; sizes in pixels\n", qPrintable(sections.join(", ")));
      return 2;
    }
    return renderWindow(parser.value(out), at, parser.value(locale).toStdString(), parser.value(zone).toStdString(),
                        size, parser.value(section));
  }
  if ((!show && !parser.isSet(out)) || parser.value(page) != "home") {
    std::fprintf(stderr, "vuro_render: give --out FILE.png or --show (pages: home)\n");
    return 2;
  }
  vuro::ui::configureApplication();

  // The store reads a copy, so the fixture is never rewritten.
  const auto scratch = std::filesystem::temp_directory_path() /
                       ("vuro-render-" + std::to_string(QCoreApplication::applicationPid()) + ".jsonl");
  std::filesystem::remove(scratch);
  if (parser.isSet(history)) {
    std::error_code ec;
    std::filesystem::copy_file(parser.value(history).toStdString(), scratch, ec);
    if (ec) {
      std::fprintf(stderr, "vuro_render: cannot read %s\n", qPrintable(parser.value(history)));
      return 1;
    }
  }
  int status = 0;
  {
    vuro::HistoryStore store(scratch);
    store.load();
    if (parser.isSet(sample)) addSample(store, at);
    // A still picture stops the clock; a shown page runs on Qt's loop like the program.
    vuro::ManualExecutor stopped;
    std::unique_ptr<vuro::QtExecutor> running;
    if (show) running = std::make_unique<vuro::QtExecutor>();
    vuro::Executor& executor = show ? static_cast<vuro::Executor&>(*running) : stopped;
    vuro::DisplayFormats formats(parser.value(locale).toStdString(), parser.value(zone).toStdString());
    auto copy = [](const QString& text) {
      std::printf("copied %s\n", qPrintable(text));
      std::fflush(stdout);
    };
    vuro::HomeContext context(store, executor, formats, copy, [at] { return at; });
    QObject::connect(&context, &vuro::HomeContext::signInRequested, [] {
      std::printf("sign-in requested\n");
      std::fflush(stdout);
    });
    context.setHotkey(parser.value(hotkey));
    context.setSignedIn(parser.isSet(signedIn));
    context.setKeepHistory(!parser.isSet(historyOff));

    vuro::PageRenderer renderer;
    QString error;
    const QSize size(parser.value(width).toInt(), parser.value(height).toInt());
    if (!renderer.load("HomeView", {{"context", QVariant::fromValue(&context)}}, size, &error)) {
      std::fprintf(stderr, "vuro_render: %s\n", qPrintable(error));
      status = 1;
    } else if (show) {
      renderer.window()->setTitle("Vuro");
      QObject::connect(renderer.window(), &QWindow::visibleChanged, &app, [&app](bool visible) {
        if (!visible) app.quit();
      });
      std::printf("shown\n");
      std::fflush(stdout);
      status = app.exec();
      for (const auto& w : renderer.warnings()) std::fprintf(stderr, "vuro_render: %s\n", qPrintable(w));
      if (!renderer.warnings().isEmpty()) status = 1;
    } else {
      QImage image = renderer.grab();
      for (const auto& w : renderer.warnings()) std::fprintf(stderr, "vuro_render: %s\n", qPrintable(w));
      if (image.isNull() || !image.save(parser.value(out), "PNG")) {
        std::fprintf(stderr, "vuro_render: cannot write %s\n", qPrintable(parser.value(out)));
        status = 1;
      } else if (!renderer.warnings().isEmpty()) {
        status = 1;
      }
    }
  }
  std::filesystem::remove(scratch);
  return status;
}
