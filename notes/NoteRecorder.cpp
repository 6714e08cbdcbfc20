#include "notes/NoteRecorder.h"

#include <algorithm>
#include <chrono>

#include "core/Log.h"
#include "core/VuroError.h"
#include "core/async/Completion.h"
#include "core/async/OnWorker.h"
#include "dictation/Resampler.h"
#include "dictation/Transcriber.h"
#include "notes/LogText.h"
#include "notes/RecognizerLane.h"

namespace vuro {

namespace {

std::string trimmed(const std::string& text) {
  const char* blanks = " \t\n\r\v\f";
  auto first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  auto last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

double seconds(Duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

struct NoteRecorder::Channel {
  Channel(Note::Source s, Executor& executor, SpeechRecognizer& speech)
      : side(s),
        recognizer(std::make_shared<RecognizerLane>(executor, speech,
                                                    s == Note::Source::me ? "vuro-note-me" : "vuro-note-them")),
        resampler(AudioFormat{SpeechRecognizer::sampleRate, 1}) {}

  Note::Source side;
  // Shared with the wait for its last results, which may outlast a side given up.
  std::shared_ptr<RecognizerLane> recognizer;
  Resampler resampler;  // used by the one thread that delivers the side's blocks
  std::shared_ptr<AudioInput> mic;
  std::unique_ptr<SystemAudioCapture> call;

  // When the first pushed sample was captured: the recognizer's times count from there.
  // Set on the audio thread, read on the main thread.
  std::optional<TimePoint> origin() const {
    std::lock_guard lock(originLock);
    return firstSample;
  }
  // On the audio thread of the side's capture (the pipeline takes blocks from any thread).
  void push(const AudioBlock& block, Executor& executor) {
    auto converted = resampler.convert(block);
    if (!converted || converted->samples.empty()) return;
    if (block.format.sampleRate > 0) {
      std::lock_guard lock(originLock);
      if (!firstSample) {
        auto heldFor = std::chrono::duration<double>(static_cast<double>(block.frames()) / block.format.sampleRate);
        firstSample = executor.now() - std::chrono::duration_cast<Duration>(heldFor);
      }
    }
    recognizer->pipeline().push(std::move(converted->samples));
  }
  void stopSource() {
    if (mic) mic->stop();
    if (call) call->stop();
  }

 private:
  mutable std::mutex originLock;
  std::optional<TimePoint> firstSample;
};

NoteRecorder::NoteRecorder(Executor& executor, WorkerPool& workers, AudioEngine& engine, SpeechRecognizer& speech)
    : m_executor(executor), m_workers(workers), m_engine(engine), m_speech(speech), m_scope(executor) {}

NoteRecorder::~NoteRecorder() {
  m_alive.revoke();
  for (auto& channel : m_channels) closeNow(*channel);
}

std::shared_ptr<NoteRecorder::Channel> NoteRecorder::makeChannel(Note::Source side) {
  return std::make_shared<Channel>(side, m_executor, m_speech);
}

Task<Result<void>> NoteRecorder::start(Note note, Config config) {
  callProblem.set(std::nullopt);
  if (isRecording() || m_starting) co_return Result<void>{};
  // Marked for the whole start, so a second start meanwhile does nothing.
  m_starting = true;
  m_callMeter.reset();
  bool withCall = config.recordCallAudio;
  m_callError.reset();
  m_writer = std::make_unique<SentenceWriter>(config.vocabulary);
  auto opening = openAll(note, config.locale, config.vocabulary, config.microphone, withCall);
  auto opened = co_await std::move(opening);
  if (!opened && withCall && m_callError) {
    callProblem.set(m_callError->message());
    auto retrying = openAll(note, config.locale, config.vocabulary, config.microphone, false);
    opened = co_await std::move(retrying);
  }
  m_starting = false;
  co_return opened;
}

Task<Result<void>> NoteRecorder::openAll(Note note, std::string localeIdentifier, std::vector<std::string> vocabulary,
                                         std::string microphone, bool withCall) {
  auto locale = Transcriber::resolve(m_speech, localeIdentifier);
  if (!locale) co_return locale.failure();
  // Loads the model once for the process; it stays loaded for the next runs.
  SpeechRecognizer* speech = &m_speech;
  auto preparing = onWorker(m_workers, [speech, target = *locale] {
    (void)CasedWords::standard();  // read once, off the main thread
    return speech->prepare(target);
  });
  auto prepared = co_await preparing;
  if (!prepared) co_return prepared.failure();

  std::vector<std::shared_ptr<Channel>> opened;
  auto meter = std::make_shared<Meter>();
  std::vector<Note::Source> sides{Note::Source::me};
  if (withCall) sides.push_back(Note::Source::them);
  for (auto side : sides) {
    auto channel = makeChannel(side);
    std::weak_ptr<Channel> weak = channel;
    AliveFlag::Token alive = m_alive.token();
    NoteRecorder* self = this;
    auto onHeard = [alive, self, weak, side](SpeechRecognizer::Recognized r) {
      auto target = weak.lock();
      if (!alive || !target) return;
      self->heard(side, target->origin(), r);
    };
    Result<void> started;
    if (side == Note::Source::me) {
      auto micStarting = openMic(channel, microphone);
      started = co_await std::move(micStarting);
    } else {
      auto callStarting = openCall(channel, meter);
      started = co_await std::move(callStarting);
    }
    if (started) {
      // Blocks captured while the recognizer opens wait in the pipeline.
      auto listening = channel->recognizer->pipeline().open(*locale, vocabulary, std::move(onHeard));
      started = co_await std::move(listening);
    }
    if (!started) {
      closeNow(*channel);
      for (auto& earlier : opened) closeNow(*earlier);
      co_return started.failure();
    }
    opened.push_back(std::move(channel));
  }
  if (withCall) m_callMeter = meter;
  m_mic = opened.front()->mic;
  m_channels = std::move(opened);
  noteID.set(note.id);
  m_offset = note.duration;
  segments.set({});
  pending.set({});
  startedAt.set(m_executor.now());
  Log::write("note recording sides=" + std::to_string(m_channels.size()) + " mic=\"" +
             logtext::plain(m_mic->stats().device) + "\"");
  co_return Result<void>{};
}

Task<Result<void>> NoteRecorder::openMic(std::shared_ptr<Channel> channel, std::string microphone) {
  channel->mic = std::make_shared<AudioInput>(m_engine);
  std::weak_ptr<Channel> target = channel;
  Executor* executor = &m_executor;
  auto onBlock = [target, executor](const AudioBlock& block, float) {
    if (auto live = target.lock()) live->push(block, *executor);
  };
  auto starting = channel->mic->start(std::move(microphone), std::move(onBlock));
  co_return co_await std::move(starting);
}

Task<Result<void>> NoteRecorder::openCall(std::shared_ptr<Channel> channel, std::shared_ptr<Meter> meter) {
  channel->call = std::make_unique<SystemAudioCapture>(m_engine);
  std::weak_ptr<Channel> target = channel;
  Executor* executor = &m_executor;
  auto consumer = [target, executor, meter](AudioBlock block) {
    float level = AudioInput::loudness(block);
    {
      std::lock_guard lock(meter->lock);
      meter->stats.count(block.frames(), level);
    }
    if (auto live = target.lock()) live->push(block, *executor);
  };
  AliveFlag::Token alive = m_alive.token();
  NoteRecorder* self = this;
  auto onReattach = [alive, self, meter](std::optional<SystemAudioError> stopped) {
    if (!alive) return;
    if (!stopped) {
      std::lock_guard lock(meter->lock);
      ++meter->stats.restarts;
      return;
    }
    // The run goes on with the microphone alone; the note says why the other side stopped.
    if (self->isRecording()) self->callProblem.set(kOtherSideStopped + stopped->message());
  };
  auto starting = channel->call->start(std::move(consumer), std::move(onReattach));
  auto problem = co_await std::move(starting);
  if (!problem) co_return Result<void>{};
  m_callError = *problem;
  co_return Failure::system(problem->message());
}

void NoteRecorder::heard(Note::Source side, std::optional<TimePoint> origin, const SpeechRecognizer::Recognized& r) {
  std::string text = trimmed(r.text);
  if (!text.empty() && m_writer) text = r.isFinal ? m_writer->write({r}) : m_writer->provisional(text);
  auto sides = pending.get();
  if (!r.isFinal) {
    sides[side] = text;
    pending.set(std::move(sides));
    return;
  }
  sides.erase(side);
  pending.set(std::move(sides));
  if (text.empty()) return;
  // Each side's times count from its own first sample (the output's stream opens later than
  // the microphone's); the run's timeline counts from startedAt.
  double shift = 0;
  if (origin && startedAt.get()) shift = seconds(*origin - *startedAt.get());
  double position = std::max(0.0, shift + r.start);
  auto list = segments.get();
  list.push_back(Note::Segment{m_offset + position, side, std::move(text)});
  segments.set(std::move(list));
}

void NoteRecorder::closeNow(Channel& channel) {
  channel.stopSource();
  channel.recognizer->pipeline().cancel();
}

namespace {

// Settles `done` with true once the side's recognizer has delivered its last result.
// Holds the recognizer only: a side given up lets its capture go at once.
Task<void> awaitLast(std::shared_ptr<RecognizerLane> recognizer, std::shared_ptr<Completion<bool>> done) {
  auto finished = recognizer->pipeline().results();
  (void)co_await std::move(finished);
  if (!done->done()) done->set(true);
}

const char* sideName(Note::Source side) { return side == Note::Source::me ? "me" : "them"; }

}  // namespace

Task<NoteRecorder::Stopped> NoteRecorder::stop() {
  TimePoint now = m_executor.now();
  double elapsedSeconds = startedAt.get() ? seconds(now - *startedAt.get()) : 0.0;
  double offset = m_offset;

  auto channels = m_channels;
  std::vector<std::shared_ptr<Completion<bool>>> done;
  for (auto& channel : channels) {
    channel->stopSource();
    channel->recognizer->pipeline().close();
    auto settled = std::make_shared<Completion<bool>>();
    m_scope.spawn(awaitLast(channel->recognizer, settled));
    done.push_back(std::move(settled));
  }
  // One bound for all sides: a stuck recognizer must not hold the note or the quit.
  std::vector<TimerHandle> bounds;
  for (auto& settled : done) {
    bounds.push_back(m_executor.postAfter(kStopBound, [settled] {
      if (!settled->done()) settled->set(false);
    }));
  }
  for (std::size_t i = 0; i < channels.size(); ++i) {
    auto waiting = done[i]->wait();
    bool finished = co_await waiting;
    if (!finished) {
      // Its thread cannot be stopped: its results are cut off, and nothing waits for it.
      channels[i]->recognizer->abandon();
      Log::write(std::string("note recognizer gave up side=") + sideName(channels[i]->side) +
                 " waited_ms=" + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(kStopBound).count()));
    }
  }
  bounds.clear();

  micStats.set(m_mic ? m_mic->stats() : AudioStats{});
  if (m_callMeter) {
    std::lock_guard lock(m_callMeter->lock);
    callStats.set(m_callMeter->stats);
  } else {
    callStats.set(std::nullopt);
  }
  m_callMeter.reset();
  m_channels.clear();
  m_mic.reset();
  startedAt.set(std::nullopt);
  noteID.set(std::nullopt);
  pending.set({});
  auto result = segments.get();
  std::stable_sort(result.begin(), result.end(),
                   [](const Note::Segment& a, const Note::Segment& b) { return a.start < b.start; });
  segments.set({});
  co_return Stopped{std::move(result), elapsedSeconds + offset};
}

double NoteRecorder::elapsed(TimePoint at) const {
  if (!startedAt.get()) return m_offset;
  return m_offset + seconds(at - *startedAt.get());
}

}  // namespace vuro
