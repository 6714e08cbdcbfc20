// Figures for the note recorder over a long two-sided recording:
//   1. both sides' recognizers at once, each fed from a file as fast as it takes the audio
//      (recordings of pocketsphinx-testdata with pauses, repeated to the length asked for):
//      each side's real-time factor;
//   2. resident memory at its peak with both recognizers running;
//   3. the live save of the grown note at the end: main-thread time of one save (the run's
//      segments sorted by start behind the note's earlier ones, the whole file written).
//   4. the start of a recording run: both sides' recognizer streams opened, for a few runs.
// Resident memory is also sampled as the recording goes, so a growth with its length shows.
// Usage: vuro_notes_bench [minutes, default 60]
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/Files.h"
#include "core/Note.h"
#include "core/Services.h"
#include "core/async/ManualExecutor.h"
#include "platform/linux/SpeechPocketsphinx.h"

namespace fs = std::filesystem;
using namespace vuro;
using BenchClock = std::chrono::steady_clock;

namespace {

const fs::path kData = "/usr/share/pocketsphinx/test/data";

std::vector<float> readRaw(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> samples(bytes.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    std::int16_t v = static_cast<std::int16_t>((static_cast<unsigned char>(bytes[2 * i + 1]) << 8) |
                                               static_cast<unsigned char>(bytes[2 * i]));
    samples[i] = static_cast<float>(v) / 32768.0f;
  }
  return samples;
}

// The recording followed by a pause; fed over and over, so the hour is never held in memory
// (it would weigh more than the recognizers).
std::vector<float> withPause(const fs::path& file, double pause) {
  auto one = readRaw(file);
  one.insert(one.end(), static_cast<std::size_t>(pause * SpeechRecognizer::sampleRate), 0.0f);
  return one;
}

long statusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string prefix = std::string(field) + ":";
  for (std::string line; std::getline(status, line);)
    if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
  return -1;
}
long residentPeakKb() { return statusKb("VmHWM"); }
long residentKb() { return statusKb("VmRSS"); }

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Side {
  Note::Source source;
  std::vector<float> loop;  // repeated until `total` samples were fed
  std::size_t total = 0;
  std::atomic<std::size_t> fed{0};  // samples fed so far
  double busySeconds = 0;
  std::vector<Note::Segment> finals;
  std::string failure;
};

void recognize(SpeechPocketsphinx& speech, Side& side, std::mutex& lock) {
  std::vector<Note::Segment> finals;
  auto onRecognized = [&](const SpeechRecognizer::Recognized& r) {
    if (r.isFinal) finals.push_back({r.start, side.source, r.text});
  };
  auto opened = speech.open("en-US", {}, onRecognized);
  if (!opened) {
    side.failure = opened.failure().description();
    return;
  }
  auto& stream = **opened;
  auto start = BenchClock::now();
  constexpr std::size_t kBlock = 1365;  // 2048 frames at 48 kHz, resampled to 16 kHz
  std::vector<float> block(kBlock);
  for (std::size_t at = 0; at < side.total; at += kBlock) {
    std::size_t n = std::min(kBlock, side.total - at);
    for (std::size_t i = 0; i < n; ++i) block[i] = side.loop[(at + i) % side.loop.size()];
    if (auto fed = stream.feed(std::span<const float>(block.data(), n)); !fed) {
      side.failure = fed.failure().description();
      return;
    }
    side.fed.store(at + n, std::memory_order_relaxed);
  }
  (void)stream.finish();
  side.busySeconds = std::chrono::duration<double>(BenchClock::now() - start).count();
  std::lock_guard guard(lock);
  side.finals = std::move(finals);
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as soon as it is known
  double minutes = argc > 1 ? std::atof(argv[1]) : 60;
  double seconds = minutes * 60;
  SpeechPocketsphinx speech;
  if (auto prepared = speech.prepare("en-US"); !prepared) {
    std::cerr << "no speech model: " << prepared.failure().description() << "\n";
    return 1;
  }
  std::printf("recording: %.0f s per side, both sides at once\n", seconds);
  Side me, them;
  me.source = Note::Source::me;
  me.loop = withPause(kData / "goforward.raw", 2.0);
  them.source = Note::Source::them;
  them.loop = withPause(kData / "numbers.raw", 1.5);
  me.total = them.total = static_cast<std::size_t>(seconds * SpeechRecognizer::sampleRate);
  // The start of a run, as the recorder makes it: one side's stream, then the other's.
  for (int run = 1; run <= 3; ++run) {
    auto start = BenchClock::now();
    auto first = speech.open("en-US", {}, {});
    auto second = speech.open("en-US", {}, {});
    double ms = std::chrono::duration<double, std::milli>(BenchClock::now() - start).count();
    if (!first || !second) {
      std::cerr << "no recognizer stream\n";
      return 1;
    }
    std::printf("run %d: both sides' recognizers opened in %.1f ms\n", run, ms);
  }
  std::mutex lock;
  std::atomic<bool> recognizing{true};
  std::thread sampler([&] {
    double next = 0;
    while (recognizing.load()) {
      double fedMinutes = static_cast<double>(std::min(me.fed.load(), them.fed.load())) /
                          SpeechRecognizer::sampleRate / 60.0;
      if (fedMinutes >= next) {
        std::printf("resident after %5.1f min of audio: %.1f MB\n", fedMinutes,
                    static_cast<double>(residentKb()) / 1024.0);
        next += std::max(1.0, minutes / 12);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  std::thread a([&] { recognize(speech, me, lock); });
  std::thread b([&] { recognize(speech, them, lock); });
  a.join();
  b.join();
  recognizing = false;
  sampler.join();
  for (auto* side : {&me, &them}) {
    if (!side->failure.empty()) {
      std::cerr << "recognition failed: " << side->failure << "\n";
      return 1;
    }
    std::printf("%-4s real-time factor %.3f (%.1f s for %.0f s of audio), %zu segments\n",
                side == &me ? "me" : "them", side->busySeconds / seconds, side->busySeconds, seconds,
                side->finals.size());
  }
  std::printf("resident peak with both recognizers: %.1f MB\n", static_cast<double>(residentPeakKb()) / 1024.0);

  // The live save at the hour's end, as the main window's model does it on each final.
  auto home = fs::temp_directory_path() / ("vuro-notes-bench-" + std::to_string(::getpid()));
  fs::create_directories(home);
  ::setenv("HOME", home.c_str(), 1);
  {
    ManualExecutor executor;
    Services services(executor, Services::Options{});
    services.load();
    std::vector<Note::Segment> run;
    for (auto& s : me.finals) run.push_back(s);
    for (auto& s : them.finals) run.push_back(s);
    Note note;
    note.title = "A long meeting";
    note.duration = 0;
    std::vector<Note::Segment> base;  // a first run of the note
    services.notes().save(note);
    std::vector<double> times, cpu;
    constexpr int kSaves = 30;
    for (int i = 0; i < kSaves; ++i) {
      run.push_back({seconds + i, Note::Source::me, "one more segment"});
      auto start = BenchClock::now();
      double cpuStart = threadCpuMs();
      auto sorted = run;
      std::stable_sort(sorted.begin(), sorted.end(),
                       [](const Note::Segment& x, const Note::Segment& y) { return x.start < y.start; });
      Note saved = *services.notes().note(note.id);
      saved.segments = base;
      saved.segments.insert(saved.segments.end(), sorted.begin(), sorted.end());
      services.notes().saveInBackground(std::move(saved), services.workers());
      times.push_back(std::chrono::duration<double, std::milli>(BenchClock::now() - start).count());
      cpu.push_back(threadCpuMs() - cpuStart);
      // A segment comes every few seconds: the write of the last one is over by the next.
      services.notes().flush();
    }
    std::sort(times.begin(), times.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf("live save of a note of %zu segments: main thread median %.2f ms, worst %.2f ms (%d saves)\n",
                run.size(), times[times.size() / 2], times.back(), kSaves);
    // The wall time above counts the waits of a loaded machine too; this is the work itself.
    std::printf("  its processor time: median %.2f ms, worst %.2f ms\n", cpu[cpu.size() / 2], cpu.back());
    auto text = files::readAll(Note::fileFor(note.id));
    auto written = text ? Note::fromFileText(*text) : Result<Note>(text.failure());
    std::printf("the file holds %zu segments\n", written ? written->segments.size() : std::size_t{0});
  }
  fs::remove_all(home);
  return 0;
}
