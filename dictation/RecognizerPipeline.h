#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Result.h"
#include "core/async/AliveFlag.h"
#include "core/async/Executor.h"
#include "core/async/Task.h"
#include "core/async/WorkerPool.h"
#include "platform/SpeechRecognizer.h"

namespace vuro {

// The unbounded stream from a capture to the recognizer, for a dictation or a note: 16 kHz
// mono blocks wait here until the recognizer's stream is open and are fed in order by one
// drain job at a time on the worker pool, so when the audio ends only its last moments remain
// to be recognized. push() from any thread (the audio thread feeds it), every other call on
// the executor's thread; used once: push and open in any order, then close() and results(),
// or cancel().
class RecognizerPipeline {
 public:
  // Provisional and final results as they are heard, on the executor's thread, in order;
  // none after cancel() or the destructor.
  using OnRecognized = std::function<void(SpeechRecognizer::Recognized)>;

  RecognizerPipeline(Executor& executor, WorkerPool& workers, SpeechRecognizer& speech);
  // Cancels: the recognizer's stream goes as soon as no feed is running.
  ~RecognizerPipeline();
  RecognizerPipeline(const RecognizerPipeline&) = delete;
  RecognizerPipeline& operator=(const RecognizerPipeline&) = delete;

  // Opens the recognizer's stream on a worker (a blocking call that may load the model);
  // the blocks pushed meanwhile are fed once it is open. `locale` is a supported one.
  Task<Result<void>> open(std::string locale, std::vector<std::string> vocabulary, OnRecognized onRecognized);
  // The next block of audio; dropped after close() or cancel().
  void push(std::vector<float> samples);
  // No more audio: the recognizer finishes once everything pushed is fed.
  void close();
  // After close() and a successful open(): every final result in order of speech, or the
  // first error of a feed or of the finish.
  Task<Result<std::vector<SpeechRecognizer::Recognized>>> results();
  // Drops the audio and the stream; no result and no callback comes afterwards.
  void cancel();

  struct State;

 private:
  Executor& m_executor;
  WorkerPool& m_workers;
  SpeechRecognizer& m_speech;
  std::shared_ptr<State> m_state;
  AliveFlag m_listening;  // main thread only: whether callbacks still count
};

}  // namespace vuro
