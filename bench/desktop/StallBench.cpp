// The calling (main) thread's time for the store operations that used to touch the disk on it:
// a dictation's history entry when the history is at its limit (the whole file rewritten,
// fsynced and renamed), opening a note that is not kept in memory, and the settings a key press
// or a menu opening takes. Each is timed as it was done on the calling thread, and as the
// stores do it now (with the workers; the settings from the store's copy).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/Config.h"
#include "core/Dictation.h"
#include "core/HistoryStore.h"
#include "core/Note.h"
#include "core/NotesStore.h"
#include "core/SettingsStore.h"
#include "core/async/ManualExecutor.h"
#include "core/async/WorkerPool.h"

namespace fs = std::filesystem;
using namespace vuro;
using Steady = std::chrono::steady_clock;

namespace {

double ms(Steady::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Figures {
  std::vector<double> times;
  void print(const char* what) {
    std::sort(times.begin(), times.end());
    std::printf("%-52s median %7.3f ms, max %7.3f ms\n", what, times[times.size() / 2], times.back());
  }
};

Dictation dictation(int i) {
  Dictation d;
  d.id = Uuid::random();
  d.kind = "dictation";
  d.appName = "Editor";
  d.raw = "go forward ten meters " + std::to_string(i);
  d.text = "Go forward ten meters. " + std::to_string(i);
  d.seconds = 5;
  return d;
}

// Appends `runs` entries to a history at its limit and times each append on this thread.
Figures history(const fs::path& file, bool onWorkers, int runs) {
  fs::remove(file);
  {
    HistoryStore seed(file);
    seed.load();
    for (std::size_t i = 0; i < HistoryStore::kLimit; ++i) seed.append(dictation(static_cast<int>(i)));
  }
  ManualExecutor executor;
  WorkerPool workers(2);
  HistoryStore store(file);
  if (onWorkers) store.writeOn(workers, executor);
  store.load();
  Figures f;
  for (int i = 0; i < runs; ++i) {
    auto start = Steady::now();
    store.append(dictation(i));
    f.times.push_back(ms(Steady::now() - start));
    store.flush();  // one dictation at a time, as they come
    executor.runUntilIdle();
  }
  return f;
}

// Opens each of `count` notes (a one-hour transcript each) from a fresh store, timing this thread.
Figures notes(bool onWorkers, int count) {
  ManualExecutor executor;
  WorkerPool workers(2);
  NotesStore store(&executor);
  store.load(workers);
  Figures f;
  for (const auto& entry : std::vector<NoteEntry>(store.notes().begin(), store.notes().begin() + count)) {
    Steady::duration spent{};
    auto start = Steady::now();
    if (onWorkers) {
      bool in = false;
      store.open(entry.id, workers, [&](const Note*) { in = true; });
      spent += Steady::now() - start;
      while (!in) {
        // Only the queue's turn that keeps the note is the main thread's.
        auto turn = Steady::now();
        if (executor.runUntilIdle() > 0) {
          spent += Steady::now() - turn;
        } else {
          std::this_thread::yield();
        }
      }
    } else {
      (void)store.note(entry.id);
      spent = Steady::now() - start;
    }
    f.times.push_back(ms(spent));
  }
  return f;
}

// The settings of one key press, `runs` times: config.json read and decoded each time (with a
// vocabulary of 100 words), or the store's copy.
Figures settings(bool fromStore, int runs) {
  Config config;
  for (int i = 0; i < 100; ++i) config.vocabulary.push_back("Word" + std::to_string(i));
  if (!config.write()) std::abort();
  SettingsStore store;
  store.load();
  Figures f;
  std::size_t seen = 0;
  for (int i = 0; i < runs; ++i) {
    auto start = Steady::now();
    if (fromStore) {
      seen += store.config().microphone.size();
    } else {
      auto loaded = Config::load();
      seen += loaded ? loaded->microphone.size() : 0;
    }
    f.times.push_back(ms(Steady::now() - start));
  }
  if (seen == 0) std::abort();
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
  auto home = fs::temp_directory_path() / ("vuro-stall-bench-" + std::to_string(::getpid()));
  fs::create_directories(home);
  ::setenv("HOME", home.c_str(), 1);
  const fs::path file = home / "history.jsonl";
  history(file, false, runs).print("history append at the limit, on this thread:");
  history(file, true, runs).print("history append at the limit, written on workers:");

  fs::create_directories(Note::folder());
  for (int n = 0; n < runs; ++n) {
    Note note;
    note.title = "Meeting " + std::to_string(n);
    note.created = Date{700000000.0 + n};
    for (int i = 0; i < 720; ++i)  // a segment every 5 s for an hour
      note.segments.push_back({i * 5.0, i % 2 ? Note::Source::them : Note::Source::me,
                               "and then we went over the figures for the quarter once more " + std::to_string(i)});
    note.duration = 3600;
    NotesStore writer;
    writer.save(note);
  }
  notes(false, runs).print("opening a note not kept, read on this thread:");
  notes(true, runs).print("opening a note not kept, read on workers:");
  settings(false, runs).print("settings at a key press, config.json read:");
  settings(true, runs).print("settings at a key press, from the store:");
  fs::remove_all(home);
}
