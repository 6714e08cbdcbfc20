#pragma once
#include <functional>
#include <memory>

#include "core/async/Executor.h"
#include "core/async/WorkerPool.h"
#include "platform/AudioEngine.h"

namespace vuro {

class PulseLoop;

// The sound server through libpulse. Requests run in order on the engine's own thread
// ("vuro.audio"), which may wait for the server; their answers, the blocks and the change
// notices are posted to the executor, so no caller ever blocks.
class AudioEnginePulse final : public AudioEngine {
 public:
  explicit AudioEnginePulse(Executor& executor);
  ~AudioEnginePulse() override;
  AudioEnginePulse(const AudioEnginePulse&) = delete;
  AudioEnginePulse& operator=(const AudioEnginePulse&) = delete;

  void devices(std::function<void(AudioDevices)> done) override;
  void open(std::string source, CaptureHandlers handlers,
            std::function<void(Result<std::unique_ptr<AudioCapture>>)> done) override;

 private:
  void enqueue(Closure job);

  Executor& m_executor;
  std::shared_ptr<PulseLoop> m_loop;
  WorkerPool m_requests{1, "vuro.audio"};  // last: its jobs use the members above
};

}  // namespace vuro
