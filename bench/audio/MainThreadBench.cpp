// The main thread's processor time per second of a two-sided note recording (the microphone
// and this computer's own audio), through the real sound server: what the window's thread
// gives to audio while a call is recorded. The recognizer is a stand-in that only counts the
// samples fed to it, so decoding (on workers in any case) does not blur the figure.
//   bench/audio/run.sh [BUILD [SECONDS]]
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/Note.h"
#include "core/async/RunLoopExecutor.h"
#include "core/async/TaskScope.h"
#include "core/async/WorkerPool.h"
#include "dictation/AudioInput.h"
#include "dictation/Resampler.h"
#include "notes/NoteRecorder.h"
#include "platform/fake/FakeSpeechRecognizer.h"
#include "platform/linux/AudioEnginePulse.h"

using namespace vuro;
using namespace std::chrono_literals;

namespace {

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Runs the loop for `span` of wall time.
void runFor(RunLoopExecutor& loop, Duration span) {
  auto stop = loop.postAfter(span, [&loop] { loop.quit(); });
  loop.run();
}

Task<void> start(NoteRecorder* recorder, bool* ok) {
  Config config;
  config.recordCallAudio = true;
  config.microphone = "system";
  auto starting = recorder->start(Note{}, config);
  auto started = co_await std::move(starting);
  *ok = started.ok() && !recorder->callProblem.get();
  if (!started.ok()) std::fprintf(stderr, "start failed: %s\n", started.failure().description().c_str());
  if (recorder->callProblem.get()) std::fprintf(stderr, "other side: %s\n", recorder->callProblem.get()->c_str());
}

// The reference: what one side's blocks cost a thread that measures and converts them itself
// (the main thread's share before the audio left it), per second of audio.
double referencePerSecond(AudioFormat format, int seconds) {
  AudioBlock block{format, std::vector<float>(static_cast<std::size_t>(AudioEngine::kBlockFrames * format.channels))};
  for (std::size_t i = 0; i < block.samples.size(); ++i) block.samples[i] = 0.2f * static_cast<float>(i % 97) / 97.0f;
  const long long blocks = static_cast<long long>(seconds) * format.sampleRate / AudioEngine::kBlockFrames;
  Resampler resampler({SpeechRecognizer::sampleRate, 1});
  float sink = 0;
  double cpu0 = threadSeconds();
  for (long long i = 0; i < blocks; ++i) {
    sink += AudioInput::loudness(block);
    if (auto converted = resampler.convert(block)) sink += converted->samples.empty() ? 0.0f : converted->samples[0];
  }
  double spent = threadSeconds() - cpu0;
  return sink == 12345.0f ? 0 : spent / seconds;
}

Task<void> stop(NoteRecorder* recorder) {
  auto stopping = recorder->stop();
  (void)co_await std::move(stopping);
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
  RunLoopExecutor loop;
  WorkerPool workers(2);
  AudioEnginePulse engine(loop);
  FakeSpeechRecognizer speech;
  NoteRecorder recorder(loop, workers, engine, speech);
  TaskScope scope(loop);

  bool ok = false;
  scope.spawn(start(&recorder, &ok));
  runFor(loop, 2s);
  if (!ok || !recorder.isRecording()) {
    std::fprintf(stderr, "the two sides did not start\n");
    return 1;
  }
  // The first moments (streams settling) are left out.
  runFor(loop, 1s);
  double cpu0 = threadSeconds();
  auto wall0 = std::chrono::steady_clock::now();
  runFor(loop, std::chrono::seconds(seconds));
  double cpu = threadSeconds() - cpu0;
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();

  scope.spawn(stop(&recorder));
  runFor(loop, 1s);
  const AudioStats& mic = recorder.micStats.get();
  std::size_t fed = 0;
  for (const auto& stream : speech.opened()) fed += stream.samples;
  std::printf("%d s of a two-sided recording (%s, this computer's audio)\n", seconds, mic.device.c_str());
  std::printf("main thread processor time  %8.3f ms per second of recording\n", cpu / wall * 1e3);
  std::printf("microphone frames           %8lld (%.1f s)\n", static_cast<long long>(mic.frames),
              static_cast<double>(mic.frames) / 48000.0);
  if (recorder.callStats.get()) {
    std::printf("other side frames           %8lld\n", static_cast<long long>(recorder.callStats.get()->frames));
  }
  std::printf("samples fed to recognizers  %8zu (%.1f s at 16 kHz, both sides)\n", fed, static_cast<double>(fed) / 16000);
  // Both sides' measuring and conversion done on one thread: the reference.
  // The fixture's sources: 48 kHz stereo, as the null sink and its remapped inputs are.
  AudioFormat micFormat{48000, 2}, callFormat{48000, 2};
  double reference = referencePerSecond(micFormat, seconds) + referencePerSecond(callFormat, seconds);
  std::printf("reference: both sides' level and conversion on one thread  %8.3f ms per second\n", reference * 1e3);
  std::printf("main thread / reference     %8.4f\n", reference > 0 ? cpu / wall / reference : 0.0);
  return 0;
}
