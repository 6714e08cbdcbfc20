// The main window's pages over a heavy user's data: hour-long notes (1,000 by default) and
// 1,000 dictations, generated once into a home under the system's temporary folder. Loads the
// real stores, then shows the Notes page and the Home page each in a window of the page's size
// (software renderer; run it under Xvfb, see run.sh) and prints: the stores' load times and
// memory, each page's first frame and readiness, the frame times of scrolling its list, the
// resident memory and the longest time the main thread did not come back to its event loop.
// Usage: vuro_ui_bench [notes, default 1000]
#include <malloc.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/Startup.h"
#include "bench/mcp/NoteCorpus.h"
#include "core/Dictation.h"
#include "core/Files.h"
#include "core/Services.h"
#include "notes/CalendarSource.h"
#include "notes/Meetings.h"
#include "notes/SystemReminders.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/qt/QtExecutor.h"
#include "platform/qt/QtPlatform.h"
#include "ui/kit/DisplayFormats.h"
#include "ui/kit/Palette.h"
#include "ui/kit/UiSetup.h"
#include "ui/kit/WindowContext.h"
#include "ui/main/HomeContext.h"
#include "ui/model/MainModel.h"

Q_IMPORT_QML_PLUGIN(Vuro_UiPlugin)

namespace {

namespace fs = std::filesystem;
using namespace vuro;

constexpr int kDictations = 1000;
constexpr double kYear = 365.0 * 24 * 3600;
constexpr int kScrollFrames = 600;  // ten seconds of frames at 60 per second
constexpr double kScrollStep = 60;  // px a frame: a quick, steady wheel scroll

const char* const kKinds[] = {"Weekly sync", "Design review", "1:1", "Pricing review", "Customer call",
                              "Planning", "Retro", "Interview", "Standup", "All hands", "Budget review",
                              "Roadmap"};
const char* const kWith[] = {"Acme", "Anna", "the platform team", "Globex", "Bob and Carla", "Initech",
                             "the board", "Design", "Sales", "Hooli"};
const char* const kApps[] = {"Mail", "Chat", "Text Editor", "Browser", "Terminal", "Notes", "Calendar"};

std::string sentence(std::mt19937& r, const std::vector<std::string>& words, int count) {
  std::string text;
  for (int w = 0; w < count; ++w) {
    if (!text.empty()) text += ' ';
    text += words[r() % words.size()];
  }
  text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text + ".";
}

// The shared hour of transcript, with what a person adds to it: a title (one in twenty left
// empty), a summary of some paragraphs, typed notes in two of three and a question in one of
// five; spread evenly over the years that `count` notes take at 1,000 a year.
Note makeNote(int index, int count, Date newest, const std::vector<std::string>& words) {
  std::mt19937 r(static_cast<unsigned>(index));
  Note n = bench::makeNote(index, r, words, false);
  n.created = Date{newest.secondsSinceReference - (count - 1 - index) * kYear / 1000.0 - 600};
  n.title = index % 20 == 7 ? std::string()
                            : std::string(kKinds[r() % std::size(kKinds)]) + " with " + kWith[r() % std::size(kWith)];
  n.summary.clear();
  for (int p = 0; p < 3 + static_cast<int>(r() % 3); ++p) {
    if (p > 0) n.summary += "\n\n";
    n.summary += p == 0 ? sentence(r, words, 12) : "- **" + sentence(r, words, 3) + "** " + sentence(r, words, 25);
  }
  n.thoughts = index % 3 == 0 ? std::string() : sentence(r, words, 20) + "\n" + sentence(r, words, 12);
  if (index % 5 == 0) {
    Note::Exchange e;
    e.question = "What did we decide about the " + words[r() % words.size()] + "?";
    e.answer = sentence(r, words, 40);
    n.exchanges.push_back(std::move(e));
  }
  return n;
}

fs::path prepare(int count) {
  fs::path home = fs::temp_directory_path() / ("vuro-ui-bench-" + std::to_string(count));
  fs::path data = home / "Library/Application Support/Vuro";
  if (fs::exists(home / "ready")) return home;
  fs::remove_all(home);
  fs::create_directories(data / "Notes");
  fs::create_directories(home / "Library/Logs");
  const auto words = bench::vocabulary();
  const Date newest = Date::now();
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency() / 2);
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      for (int i = static_cast<int>(t); i < count; i += static_cast<int>(threads)) {
        Note n = makeNote(i, count, newest, words);
        (void)files::writeAtomically(data / "Notes" / (n.id.text() + ".json"), *n.fileText());
      }
    });
  }
  for (auto& t : pool) t.join();
  // A year of dictations, oldest first as the file keeps them, a few a working day.
  std::string lines;
  std::mt19937 r(11);
  for (int i = 0; i < kDictations; ++i) {
    Dictation d;
    d.date = Date{newest.secondsSinceReference - (kDictations - i) * kYear / kDictations};
    d.appName = kApps[r() % std::size(kApps)];
    d.kind = r() % 10 == 0 ? "command" : "dictation";
    int length = 4 + static_cast<int>(r() % 40);
    d.text = sentence(r, words, length);
    d.raw = d.text;
    d.seconds = 0.4 + length * 0.35;
    lines += *json::write(d.toJson(), {.pretty = false, .escapeSlash = true}) + "\n";
  }
  (void)files::writeAtomically(data / "history.jsonl", lines);
  (void)files::writeAtomically(data / "config.json", R"({"speech": "mac", "cleanup": false})");
  (void)files::writeAtomically(home / "ready", "");
  return home;
}

double residentMb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return -1;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// What the notes store's vectors and strings hold on the heap (capacities; a string within
// the small-string buffer costs nothing more), and the number of blocks.
struct Held {
  double bytes = 0;
  double blocks = 0;
  void string(const std::string& s) {
    if (s.capacity() <= 15) return;
    bytes += static_cast<double>(s.capacity() + 1);
    ++blocks;
  }
};
Held heldBy(const std::vector<NoteEntry>& notes) {
  Held all;
  all.bytes = static_cast<double>(notes.capacity() * sizeof(NoteEntry));
  all.blocks = 1;
  for (const NoteEntry& n : notes) {
    all.string(n.title);
    all.string(n.thoughts);
    all.string(n.summary);
    all.bytes += static_cast<double>(n.exchanges.capacity() * sizeof(Note::Exchange));
    all.blocks += 1;
    for (const auto& e : n.exchanges) {
      all.string(e.question);
      all.string(e.answer);
    }
  }
  return all;
}

// The longest time between two turns of the event loop: a 1 ms timer that notes its gaps.
class StallWatch {
 public:
  StallWatch() {
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(1);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      double at = static_cast<double>(m_clock.nsecsElapsed()) / 1e6;
      m_longest = std::max(m_longest, at - m_last);
      m_last = at;
    });
  }
  void start() {
    m_clock.start();
    m_last = 0;
    m_longest = 0;
    m_timer.start();
  }
  double longest() const { return m_longest; }

 private:
  QTimer m_timer;
  QElapsedTimer m_clock;
  double m_last = 0;
  double m_longest = 0;
};

// One page in a window of its own; times each frame from the window's update request (or the
// scroll that caused it) to the frame on screen.
class PageWindow : public QObject {
 public:
  explicit PageWindow(QQmlEngine& engine) : m_engine(engine) {
    m_window.setColor(Palette::panel());
    m_window.resize(730, 680);
    m_window.installEventFilter(this);
    QObject::connect(&m_window, &QQuickWindow::frameSwapped, &m_window, [this] {
      m_lastFrameMs = ms(m_updateStarted);
      ++m_frames;
      if (m_waiting) m_waiting->quit();
    });
  }
  ~PageWindow() override {
    m_window.removeEventFilter(this);
    delete m_page;
  }

  // Builds the page and shows it; milliseconds to its first frame on screen.
  double open(const QString& type, const QVariantMap& properties) {
    QElapsedTimer clock;
    clock.start();
    QQmlComponent component(&m_engine);
    component.setData(QStringLiteral("import Vuro.Ui\n%1 {}\n").arg(type).toUtf8(), QUrl("qrc:/vuro-ui-bench.qml"));
    m_page = qobject_cast<QQuickItem*>(component.createWithInitialProperties(properties));
    if (!m_page) {
      std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
      std::exit(1);
    }
    m_page->setParentItem(m_window.contentItem());
    m_page->setSize(m_window.size());
    m_window.show();
    waitFrame();
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
  }

  QQuickItem* find(const char* name) const { return m_page->findChild<QQuickItem*>(name); }

  bool waitFrame(int timeoutMs = 5000) {
    QEventLoop loop;
    m_waiting = &loop;
    int before = m_frames;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    m_waiting = nullptr;
    return m_frames > before;
  }

  struct Scroll {
    std::vector<double> work;       // the scroll's own time and the frame's, ms
    std::vector<double> intervals;  // from one frame on screen to the next, ms
    double jumpToEnd = 0;
    double endY = 0;
    int rows = 0;
  };
  Scroll scroll(QQuickItem* list) {
    Scroll out;
    // As after the user's first scroll: the page no longer holds itself at its top.
    list->setProperty("scrolledByUser", true);
    QElapsedTimer between;
    between.start();
    for (int i = 0; i < kScrollFrames && !list->property("atYEnd").toBool(); ++i) {
      QElapsedTimer clock;
      clock.start();
      list->setProperty("contentY", list->property("contentY").toDouble() + kScrollStep);
      double moved = static_cast<double>(clock.nsecsElapsed()) / 1e6;
      if (!waitFrame()) break;
      out.work.push_back(moved + m_lastFrameMs);
      out.intervals.push_back(static_cast<double>(between.nsecsElapsed()) / 1e6);
      between.restart();
    }
    QElapsedTimer clock;
    clock.start();
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    waitFrame();
    out.jumpToEnd = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    out.rows = list->property("count").toInt();
    out.endY = list->property("contentY").toDouble();
    return out;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &m_window && event->type() == QEvent::UpdateRequest) m_updateStarted.start();
    return false;
  }

 private:
  static double ms(const QElapsedTimer& t) { return t.isValid() ? static_cast<double>(t.nsecsElapsed()) / 1e6 : 0; }

  QQmlEngine& m_engine;
  QQuickWindow m_window;
  QQuickItem* m_page = nullptr;
  QEventLoop* m_waiting = nullptr;
  QElapsedTimer m_updateStarted;
  double m_lastFrameMs = 0;
  int m_frames = 0;
};

void printScroll(const char* what, const PageWindow::Scroll& s) {
  std::printf("%s: %zu frames of %.0f px over %d rows: frame time median %.1f ms, p95 %.1f ms, worst %.1f ms; "
              "frame to frame p95 %.1f ms; jump to the end (y %.0f) %.0f ms\n",
              what, s.work.size(), kScrollStep, s.rows, percentile(s.work, 0.5), percentile(s.work, 0.95),
              percentile(s.work, 1.0), percentile(s.intervals, 0.95), s.endY, s.jumpToEnd);
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
  QElapsedTimer generating;
  generating.start();
  const fs::path home = prepare(count);
  std::printf("home: %s (%d notes, %d dictations; ready in %.1f s)\n", home.c_str(), count, kDictations,
              static_cast<double>(generating.elapsed()) / 1000.0);
  ::setenv("HOME", home.c_str(), 1);
  qputenv("QT_QUICK_BACKEND", "software");

  QGuiApplication app(argc, argv);
  ui::configureApplication();
  QtExecutor executor;
  Platform platform = makeLinuxPlatform(executor);
  useQtFacilities(platform, executor);
  Services services(executor, servicesOptions(platform));
  malloc_trim(0);
  const double base = residentMb();

  QElapsedTimer clock;
  clock.start();
  services.history().load();
  const double historyMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  malloc_trim(0);
  const double withHistory = residentMb();
  // The files' bytes alone, to tell reading from decoding.
  clock.restart();
  double fileBytes = 0;
  for (const auto& file : files::listFolder(Note::folder(), ".json"))
    if (auto text = files::readRegularFile(file, 256u << 20)) fileBytes += static_cast<double>(text->size());
  const double readMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  clock.restart();
  services.notes().load(services.workers());  // the synchronous load of the tools and tests
  const double notesMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  const double notesRss = residentMb();
  malloc_trim(0);
  const double withNotes = residentMb();
  services.account().load();
  Held held = heldBy(services.notes().notes());
  std::printf("resident before the stores (Qt, the platform, the services): %.0f MB\n", base);
  std::printf("history store: %zu entries, load %.0f ms, +%.1f MB resident\n", services.history().entries().size(),
              historyMs, withHistory - base);
  std::printf("note files: %.0f MB, read alone in %.0f ms\n", fileBytes / 1e6, readMs);
  std::printf("notes store: %zu notes, synchronous load %.0f ms, +%.0f MB resident (%.0f MB before malloc_trim); "
              "its list holds %.1f MB in %.0f blocks (no transcripts)\n",
              services.notes().notes().size(), notesMs, withNotes - base - (withHistory - base), notesRss - base,
              held.bytes / 1e6, held.blocks);
  {
    // As the program loads at launch: on the workers, the main thread's loop turning meanwhile.
    StallWatch loadStalls;
    loadStalls.start();
    clock.restart();
    services.notes().loadInBackground(services.workers(), executor);
    while (services.notes().loading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double backgroundMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    std::printf("notes store: background load %.0f ms to the list published, longest main-thread stall %.0f ms\n",
                backgroundMs, loadStalls.longest());
    // A note's page opening reads the whole note from its file.
    std::vector<double> opens;
    std::size_t step = std::max<std::size_t>(1, services.notes().notes().size() / 50);
    for (std::size_t i = 0; i < services.notes().notes().size(); i += step) {
      Uuid id = services.notes().notes()[i].id;
      clock.restart();
      const Note* whole = services.notes().note(id);
      opens.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
      if (!whole) std::printf("note %s unreadable\n", id.text().c_str());
    }
    std::printf("notes store: a whole note read from its file: median %.2f ms, worst %.2f ms (%zu notes)\n",
                percentile(opens, 0.5), percentile(opens, 1.0), opens.size());
  }

  CalendarSource source(*platform.calendar, &services.workers());
  SystemReminders reminders(executor, *platform.notifications, &Date::now);
  Meetings meetings(executor, source, reminders, *platform.urls, &Date::now);
  MainModel model(MainModel::Parts{executor, services.workers(), services.notes(), services.clients(),
                                   *platform.audio, *platform.speech, meetings});
  DisplayFormats formats;
  WindowContext window(WindowContext::Parts{services, platform, model, formats, [](const QString&) {}});
  HomeContext homeContext(services.history(), executor, formats, [](const QString&) {});
  homeContext.followAccount(services.account());

  // For a profiler attached now: the pages wait for a line on stdin.
  if (std::getenv("VURO_UI_BENCH_WAIT")) {
    std::printf("pid %d waits for a line\n", static_cast<int>(::getpid()));
    std::fflush(stdout);
    std::getchar();
  }
  QQmlEngine engine;
  ui::configureEngine(engine);
  StallWatch stalls;
  stalls.start();
  {
    PageWindow notes(engine);
    double first = notes.open("NotesView", {{"window", QVariant::fromValue(&window)}});
    QQuickItem* list = notes.find("notesList");
    if (!list) return std::fprintf(stderr, "no notes list\n"), 1;
    std::printf("notes page: first frame %.0f ms, %d rows; resident %.0f MB\n", first, list->property("count").toInt(),
                residentMb());
    printScroll("notes list scroll", notes.scroll(list));
  }
  {
    PageWindow homePage(engine);
    double first = homePage.open("HomeView", {{"context", QVariant::fromValue(&homeContext)}});
    QQuickItem* list = homePage.find("history");
    if (!list) return std::fprintf(stderr, "no history list\n"), 1;
    std::printf("home page: first frame %.0f ms, %d rows; resident %.0f MB\n", first, list->property("count").toInt(),
                residentMb());
    printScroll("home history scroll", homePage.scroll(list));
  }
  std::printf("longest main-thread stall with the pages open: %.0f ms\n", stalls.longest());
  std::printf("resident memory at the end: %.0f MB\n", residentMb());
  return 0;
}
