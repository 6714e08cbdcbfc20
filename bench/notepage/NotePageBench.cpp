// Figures for a note's page over an hour's recording: the transcript tab is open while a
// two-sided hour (a sentence every 4 s, sides taking turns) is recorded into the note, then
// one more final segment is appended and timed on the main thread:
//   1. the segment's result to the live save done (the recorder, the store's save with its
//      file write, the page's models and the list's new row), and the page's share of it;
//   2. the next frame drawn (the list laid out and following the end, software renderer);
//   3. both together, the cost of one appended segment;
//   4. for comparison, a frame grabbed with nothing changed (what the grab costs by itself).
// Median and worst of 50 appends. Usage: vuro_note_page_bench [minutes, default 60]
#include <QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/Paths.h"
#include "core/Services.h"
#include "core/async/ManualExecutor.h"
#include "notes/CalendarSource.h"
#include "notes/Meetings.h"
#include "platform/fake/FakePlatform.h"
#include "ui/kit/DisplayFormats.h"
#include "ui/kit/UiSetup.h"
#include "ui/kit/WindowContext.h"
#include "ui/model/MainModel.h"
#include "ui/render/PageRenderer.h"

Q_IMPORT_QML_PLUGIN(Vuro_UiPlugin)

using namespace vuro;
using BenchClock = std::chrono::steady_clock;

namespace {

// A recognizer whose results the benchmark speaks, on the main thread.
class SpokenSpeech final : public SpeechRecognizer {
 public:
  void say(std::size_t stream, Recognized result) { m_callbacks.at(stream)(result); }
  std::size_t opened() const { return m_callbacks.size(); }

  std::optional<std::string> supportedLocale(const std::string&) const override { return std::string("en-US"); }
  bool hasModel(const std::string&) const override { return true; }
  Result<void> prepare(const std::string&) override { return {}; }
  Result<std::unique_ptr<Stream>> open(const std::string&, const std::vector<std::string>&,
                                       OnRecognized onRecognized) override {
    std::lock_guard lock(m_mutex);
    m_callbacks.push_back(std::move(onRecognized));
    return std::unique_ptr<Stream>(new Quiet());
  }

 private:
  class Quiet final : public Stream {
   public:
    Result<void> feed(std::span<const float>) override { return {}; }
    Result<std::vector<Recognized>> finish() override { return std::vector<Recognized>{}; }
  };
  std::mutex m_mutex;
  std::vector<OnRecognized> m_callbacks;
};

class SilentCenter final : public ReminderCenter {
 public:
  Task<bool> replace(std::vector<Reminder>) override { co_return true; }
};

double ms(BenchClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void report(const char* what, std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::printf("%-44s median %6.2f ms   worst %6.2f ms\n", what, values[values.size() / 2], values.back());
}

}  // namespace

int main(int argc, char** argv) {
  const int minutes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_QUICK_BACKEND", "software");
  QGuiApplication app(argc, argv);
  ui::configureApplication();

  std::string pattern = (std::filesystem::temp_directory_path() / "vuro-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  paths::setHomeForTesting(pattern);
  std::filesystem::create_directories(paths::logFolder());
  {
    ManualExecutor executor;
    Services::Options options;
    options.workerThreads = 2;
    Services services{executor, options};
    services.load();
    FakePlatform fake = makeFakePlatform(executor);
    auto monitor = FakeAudioEngine::source("speakers.monitor", "", "", {48000, 1});
    monitor.isMonitor = true;
    fake.audio().devicesAnswer.sources = {FakeAudioEngine::source("mic", "pci", "internal"), monitor};
    fake.audio().devicesAnswer.defaultSource = "mic";
    SpokenSpeech speech;
    CalendarSource source{fake.calendar(), nullptr};
    SilentCenter center;
    Meetings meetings{executor, source, center, *fake.platform.urls, [] { return Date::now(); }};
    MainModel model(MainModel::Parts{executor, services.workers(), services.notes(), services.clients(), fake.audio(),
                                     speech, meetings});
    DisplayFormats formats("en_US", "UTC");
    WindowContext window(WindowContext::Parts{services, fake.platform, model, formats, [](const QString&) {}});

    Note note;
    note.title = "An hour";
    const Uuid id = note.id;
    services.notes().save(std::move(note));
    auto drain = [&](std::size_t segments) {
      auto deadline = BenchClock::now() + std::chrono::seconds(10);
      while (services.notes().note(id)->segments.size() < segments && BenchClock::now() < deadline)
        if (executor.runUntilIdle() == 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
    };
    model.spawn(model.session().startRecording(id));
    for (auto deadline = BenchClock::now() + std::chrono::seconds(10);
         !model.session().recorder().isRecording() && BenchClock::now() < deadline;)
      if (executor.runUntilIdle() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!model.session().recorder().isRecording()) {
      std::fprintf(stderr, "the recording did not start\n");
      return 1;
    }
    fake.audio().deliverLevel(0.5f);
    executor.runUntilIdle();

    // The store tells its observers in connection order: this one first, the page's, then the last.
    BenchClock::time_point savedAt, pageDoneAt;
    auto first = services.notes().changed.connect([&](const ListChange&) { savedAt = BenchClock::now(); });
    PageRenderer renderer;
    QString error;
    if (!renderer.load("NoteView", {{"window", QVariant::fromValue(&window)}, {"noteId", QString::fromStdString(id.text())}},
                       QSize(730, 680), &error)) {
      std::fprintf(stderr, "%s\n", qPrintable(error));
      return 1;
    }
    renderer.grab();
    auto last = services.notes().changed.connect([&](const ListChange&) { pageDoneAt = BenchClock::now(); });

    const std::string sentence = "so the plan for the next quarter is to finish the review and ship the new page";
    std::size_t count = 0;
    auto speak = [&](double at) {
      ++count;
      speech.say(count % 2 ? speech.opened() - 2 : speech.opened() - 1, {sentence, at, at + 3.5, true});
    };
    const int hour = minutes * 60 / 4;
    for (int i = 0; i < hour; ++i) {
      speak(i * 4.0);
      drain(count);
      if (i % 100 == 0) renderer.grab();
    }
    executor.advanceBy(std::chrono::minutes(minutes));
    renderer.grab();

    std::vector<double> saved, drawn, total, store, page, idle;
    for (int i = 0; i < 50; ++i) {
      auto t0 = BenchClock::now();
      speak((hour + i) * 4.0);
      drain(count);
      auto t1 = BenchClock::now();
      renderer.grab();
      auto t2 = BenchClock::now();
      saved.push_back(ms(t1 - t0));
      store.push_back(ms(savedAt - t0));
      page.push_back(ms(pageDoneAt - savedAt));
      drawn.push_back(ms(t2 - t1));
      total.push_back(ms(t2 - t0));
      renderer.grab();  // nothing changed: what a frame costs the offscreen grab by itself
      idle.push_back(ms(BenchClock::now() - t2));
    }
    std::printf("note of %d min: %zu segments\n", minutes, services.notes().note(id)->segments.size());
    report("segment to live save done", saved);
    report("  of it the recorder and the store's save", store);
    report("  of it the page (its models, the new row)", page);
    report("next frame drawn", drawn);
    report("one appended segment in all", total);
    report("a frame with nothing changed (the grab)", idle);
    if (!renderer.warnings().isEmpty())
      for (const auto& w : renderer.warnings()) std::fprintf(stderr, "%s\n", qPrintable(w));
    renderer.unload();
    model.spawn(model.session().stopRecording(false));
    for (int i = 0; i < 1000 && model.session().recorder().noteID.get(); ++i) {
      if (executor.runUntilIdle() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Log::flush();
  }
  paths::setHomeForTesting({});
  std::filesystem::remove_all(pattern);
  return 0;
}
