#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/Result.h"
#include "core/async/AliveFlag.h"
#include "core/async/Task.h"
#include "dictation/AudioStats.h"
#include "platform/AudioEngine.h"

namespace vuro {

// One microphone capture, made for one recording (dictation or note run). It picks the device
// by the "microphone" setting, hands every 2048-frame block with its level to the consumer,
// counts what it heard into its statistics, and re-attaches after every change of the audio
// configuration. Used on the main thread; the blocks are measured and handed over on the
// engine's audio thread, so the consumer runs there too and posts what the main thread shows.
class AudioInput {
 public:
  // A captured block in the source's own format (use a Resampler for 16 kHz mono) and its
  // level, 0 to 1.
  using BlockHandler = std::function<void(const AudioBlock& block, float level)>;

  explicit AudioInput(AudioEngine& engine);
  ~AudioInput();
  AudioInput(const AudioInput&) = delete;
  AudioInput& operator=(const AudioInput&) = delete;

  // Chooses the device ("auto" or "system"), resets the statistics to its name and starts
  // capturing; ends when blocks flow, or with the error (VuroError::noMicrophone without a
  // usable input, else the sound server's failure unchanged). A stop() during the start
  // wins: the capture is closed as soon as it opens. May be started again after stop().
  Task<Result<void>> start(std::string mode, BlockHandler onBlock);
  // Stops capturing: no block reaches the consumer after it returns (it waits for a block
  // being handed over). Safe when never started and more than once; the statistics stay,
  // describing the whole capture.
  void stop();
  // A copy of the statistics; callable from any thread.
  AudioStats stats() const;
  // Whether blocks are being delivered (tests and diagnostics).
  bool capturing() const { return m_capture != nullptr; }
  // The source the capture reads now, empty when none.
  std::string currentSource() const;

  // Level of a block from channel 0: -50 dBFS and below give 0, -5 dBFS and above 1,
  // linear in decibels between; an empty or broken block gives 0.
  static float loudness(const AudioBlock& block);

 private:
  // What the audio thread touches, shared with the handlers: a capture whose open is still
  // being answered may hand over blocks after this object is gone.
  struct Delivery {
    // Held while the consumer runs, so stop() waits for it (recursive: a consumer on the
    // main thread, as in tests, may stop the capture from inside).
    std::recursive_mutex lock;
    BlockHandler onBlock;
    std::uint64_t generation = 0;  // a copy of m_generation, for the audio thread
    mutable std::mutex meterLock;
    AudioStats meter;
    void deliver(std::uint64_t of, const AudioBlock& block);
  };

  CaptureHandlers handlers();
  void reattach(bool fallBackToDefault);
  void configurationChanged();
  // Sets the consumer (none: stop) for a new generation.
  void consumeWith(BlockHandler onBlock);

  AudioEngine& m_engine;
  std::shared_ptr<Delivery> m_delivery = std::make_shared<Delivery>();
  bool m_consuming = false;
  std::unique_ptr<AudioCapture> m_capture;
  std::string m_source;            // the chosen source's name; empty for the default input
  std::uint64_t m_generation = 0;  // bumped by start and stop; answers of older ones are dropped
  std::uint64_t m_attach = 0;      // bumped by every re-attach, for the same reason
  AliveFlag m_alive;
};

}  // namespace vuro
