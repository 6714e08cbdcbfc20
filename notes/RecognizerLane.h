#pragma once
#include <memory>
#include <string>

#include "core/async/Executor.h"
#include "core/async/WorkerPool.h"
#include "dictation/RecognizerPipeline.h"
#include "platform/SpeechRecognizer.h"

namespace vuro {

// One side's recognizer stream on a thread of its own. A recognizer stuck inside feed or
// finish cannot be stopped; abandon() cuts it off instead: nothing it reports afterwards gets
// through, and its thread is let go rather than joined, so a stuck side holds neither the
// shared workers, the next recording nor the quit. Main thread, like the pipeline.
class RecognizerLane {
 public:
  // `name` (at most 15 bytes) names the thread.
  RecognizerLane(Executor& executor, SpeechRecognizer& speech, std::string name);
  // Cancels the pipeline; joins the thread unless the recognizer is still inside a call, which
  // then finishes on its own.
  ~RecognizerLane();
  RecognizerLane(const RecognizerLane&) = delete;
  RecognizerLane& operator=(const RecognizerLane&) = delete;

  RecognizerPipeline& pipeline() { return *m_pipeline; }
  // Gives the recognizer up: the pipeline is cancelled and, once this returns, no result of
  // the recognizer reaches the executor.
  void abandon();

  struct Gate;

 private:
  class GuardedSpeech;

  std::shared_ptr<Gate> m_gate;  // shared with the recognizer's streams and callbacks
  std::unique_ptr<GuardedSpeech> m_speech;
  std::unique_ptr<WorkerPool> m_thread;  // joined before m_speech goes: its jobs use it
  std::unique_ptr<RecognizerPipeline> m_pipeline;
};

}  // namespace vuro
