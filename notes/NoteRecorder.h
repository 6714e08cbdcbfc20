#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/Config.h"
#include "core/Note.h"
#include "core/Published.h"
#include "core/Result.h"
#include "core/Uuid.h"
#include "core/async/AliveFlag.h"
#include "core/async/Executor.h"
#include "core/async/Task.h"
#include "core/async/TaskScope.h"
#include "core/async/WorkerPool.h"
#include "dictation/AudioInput.h"
#include "dictation/AudioStats.h"
#include "dictation/RecognizerPipeline.h"
#include "dictation/SentenceWriter.h"
#include "notes/SystemAudioCapture.h"
#include "platform/AudioEngine.h"
#include "platform/SpeechRecognizer.h"

namespace vuro {

// Records one meeting note at a time as a live two-sided transcript: the microphone is "me",
// this computer's own output is "them". Each side has a recognizer stream on a thread of its
// own; final results become segments on the note's timeline, so a note recorded in several
// runs keeps rising times. Main thread only.
class NoteRecorder {
 public:
  // How long stop() waits for the recognizers' last results before it gives them up.
  static constexpr Duration kStopBound = std::chrono::seconds(10);

  struct Stopped {
    std::vector<Note::Segment> segments;  // sorted by start, stably
    double duration = 0;                  // the note's new total, in seconds
  };

  NoteRecorder(Executor& executor, WorkerPool& workers, AudioEngine& engine, SpeechRecognizer& speech);
  ~NoteRecorder();
  NoteRecorder(const NoteRecorder&) = delete;
  NoteRecorder& operator=(const NoteRecorder&) = delete;

  Published<std::optional<Uuid>> noteID;
  // Executor time at which the run became active: present exactly while recording.
  Published<std::optional<TimePoint>> startedAt;
  // The run's final segments in arrival order, on the note's timeline.
  Published<std::vector<Note::Segment>> segments;
  // Per side, the latest provisional text not yet replaced by a final one.
  Published<std::map<Note::Source, std::string>> pending;
  Published<AudioStats> micStats;
  Published<std::optional<AudioStats>> callStats;
  // Why this computer's audio is not recorded: it did not start (the run records the
  // microphone alone), or, during a run, it stopped (kOtherSideStopped and the reason).
  Published<std::optional<std::string>> callProblem;
  static constexpr const char* kOtherSideStopped = "The other side stopped being recorded: ";

  bool isRecording() const { return startedAt.get().has_value(); }
  // Whether a start is under way (its channels are opening); isRecording() is still false.
  bool isStarting() const { return m_starting; }

  // Records `note` from its duration on: the microphone, and this computer's audio when
  // config.recordCallAudio is set. When only this computer's audio cannot start, the
  // microphone records alone and callProblem says why. Does nothing while a run is active
  // or starting.
  Task<Result<void>> start(Note note, Config config);
  // Stops every side and waits for its last results, at most kStopBound in all; a side
  // still busy then is cancelled. Never fails.
  Task<Stopped> stop();
  // The position of `at` on the note's timeline.
  double elapsed(TimePoint at) const;

  struct Channel;

 private:
  Task<Result<void>> openAll(Note note, std::string locale, std::vector<std::string> vocabulary, std::string microphone,
                             bool withCall);
  struct Meter;
  Task<Result<void>> openMic(std::shared_ptr<Channel> channel, std::string microphone);
  Task<Result<void>> openCall(std::shared_ptr<Channel> channel, std::shared_ptr<Meter> meter);
  std::shared_ptr<Channel> makeChannel(Note::Source side);
  void heard(Note::Source side, std::optional<TimePoint> origin, const SpeechRecognizer::Recognized& r);
  void closeNow(Channel& channel);

  Executor& m_executor;
  WorkerPool& m_workers;
  AudioEngine& m_engine;
  SpeechRecognizer& m_speech;
  double m_offset = 0;
  bool m_starting = false;
  std::unique_ptr<SentenceWriter> m_writer;  // the run's, with its vocabulary
  std::vector<std::shared_ptr<Channel>> m_channels;
  std::shared_ptr<AudioInput> m_mic;
  struct Meter {
    std::mutex lock;
    AudioStats stats = AudioStats::named("This computer's audio");
  };
  std::shared_ptr<Meter> m_callMeter;
  std::optional<SystemAudioError> m_callError;  // why this computer's audio did not start
  AliveFlag m_alive;
  TaskScope m_scope;  // last: its frames use the members above
};

}  // namespace vuro
