#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Result.h"
#include "core/async/Async.h"
#include "core/async/Completion.h"
#include "dictation/AudioInput.h"
#include "dictation/RecognizerPipeline.h"
#include "platform/AudioEngine.h"
#include "platform/SpeechRecognizer.h"

namespace vuro {

// One dictation recognized on this computer while the user speaks: the microphone's blocks
// are converted to 16 kHz mono and streamed through a RecognizerPipeline as they come, so at
// release only the last moments remain to be recognized. Used once, on the main thread:
// start, optionally wait for setup(), then exactly one of finish() or cancel(). The blocks
// are converted and queued on the engine's audio thread; only their levels come to the main.
class LiveDictation {
 public:
  using LevelHandler = std::function<void(float)>;

  LiveDictation(Executor& executor, WorkerPool& pool, AudioEngine& engine, SpeechRecognizer& speech);
  ~LiveDictation();
  LiveDictation(const LiveDictation&) = delete;
  LiveDictation& operator=(const LiveDictation&) = delete;

  // Its statistics tell after finish() what the microphone heard.
  AudioInput& mic() { return m_mic; }

  // Returns at once. `level` gets the level of every microphone block on the main thread.
  void start(std::string localeIdentifier, std::vector<std::string> vocabulary, std::string microphone,
             LevelHandler level);
  // Ends when the microphone records and the recognizer listens, or with the reason it
  // cannot (unsupported locale, missing model, the microphone's error). May be awaited by
  // any number of tasks; before start() there is nothing to wait for.
  Task<Result<void>> setup();
  // Stops the microphone (after the setup, which it waits for) and returns everything heard,
  // written as sentences; the empty text when never started. A failed setup fails here, the microphone stopped.
  Task<Result<std::string>> finish();
  // Returns at once; stops the microphone after the setup and drops the result.
  void cancel();

 private:
  Task<void> runSetup(std::string localeIdentifier, std::vector<std::string> vocabulary, std::string microphone,
                      LevelHandler level);
  Task<void> runCancel();

  Executor& m_executor;
  SpeechRecognizer& m_speech;
  RecognizerPipeline m_pipeline;
  AudioInput m_mic;  // after the pipeline: it stops before the pipeline goes
  bool m_started = false;
  std::vector<std::string> m_vocabulary;  // its spellings are how the words are written
  Completion<Result<void>> m_setup;
  TaskScope m_scope;  // last: its frames use the members above
};

}  // namespace vuro
