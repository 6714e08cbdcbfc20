#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "core/async/AliveFlag.h"
#include "core/async/Generation.h"
#include "core/async/Task.h"
#include "notes/SystemAudioError.h"
#include "platform/AudioEngine.h"

namespace vuro {

// Records everything this computer plays (the other side of a call): the monitor of the
// sound server's default output, through the same engine (and connection) as the
// microphone. The program plays no sound of its own, so nothing needs leaving out.
// Main thread; blocks arrive on the engine's executor in the monitor's own format.
class SystemAudioCapture {
 public:
  static constexpr const char* kMonitor = "@DEFAULT_MONITOR@";

  explicit SystemAudioCapture(AudioEngine& engine);
  ~SystemAudioCapture();
  SystemAudioCapture(const SystemAudioCapture&) = delete;
  SystemAudioCapture& operator=(const SystemAudioCapture&) = delete;

  // Told on the main thread after the capture moved to the new default output, or with the
  // reason once it could not: then no more blocks come.
  using Reattached = std::function<void(std::optional<SystemAudioError>)>;

  // Stops any capture first, then records into `consumer`. Nothing is left behind by a
  // failed start; a stop() while starting makes the start give up quietly. When the default
  // output changes or the monitor's stream breaks, the capture opens the monitor of the
  // default output again, as the microphone follows its input.
  Task<std::optional<SystemAudioError>> start(std::function<void(AudioBlock)> consumer, Reattached onReattach = {});
  // Safe at any time, more than once; no block reaches the consumer afterwards.
  void stop();

  bool capturing() const { return m_capture != nullptr; }
  // The monitor's format while capturing.
  std::optional<AudioFormat> format() const;
  // The monitor recorded, while capturing.
  std::optional<AudioSource> source() const;

  // The error of a failed open of the monitor.
  static SystemAudioError openError(const Failure& failure);

 private:
  CaptureHandlers handlers(Generation::Token attempt);
  void reattach(Generation::Token attempt);
  // Why a capture just opened (or not) cannot record the output.
  static std::optional<SystemAudioError> problemOf(const Result<std::unique_ptr<AudioCapture>>& opened);

  AudioEngine& m_engine;
  Generation m_generation;
  std::unique_ptr<AudioCapture> m_capture;
  std::function<void(AudioBlock)> m_consumer;
  Reattached m_onReattach;
  std::uint64_t m_attach = 0;  // bumped by every re-attach: an older open's answer is dropped
  AliveFlag m_alive;
};

}  // namespace vuro
