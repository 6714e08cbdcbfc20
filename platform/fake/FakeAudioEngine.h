#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/Executor.h"
#include "platform/AudioEngine.h"

namespace vuro {

// An in-memory sound server for tests. Answers and changes are posted to the executor like
// the real backend's; blocks are handed over on the thread that feeds them, which plays the
// real backend's audio thread. Tests script the devices, failures and held opens, and feed
// blocks and changes to the open captures.
class FakeAudioEngine final : public AudioEngine {
 public:
  explicit FakeAudioEngine(Executor& executor);
  ~FakeAudioEngine() override;

  // What devices() answers and what open() finds.
  AudioDevices devicesAnswer;
  // The next opens fail with these, one each, before the devices are looked at.
  std::deque<Failure> openFailures;
  // While true, opens wait (unanswered) until releaseOpens().
  bool holdOpens = false;

  void devices(std::function<void(AudioDevices)> done) override;
  void open(std::string source, CaptureHandlers handlers,
            std::function<void(Result<std::unique_ptr<AudioCapture>>)> done) override;

  void releaseOpens();
  // Hands a block (samples in the capture's format) to every open capture, at once, on the
  // caller's thread: it plays the engine's audio thread.
  void deliver(const AudioBlock& block);
  // Hands over a block of kBlockFrames frames of a constant value in each capture's format.
  void deliverLevel(float value);
  // Posts a configuration change to every open capture.
  void change();

  // The names asked for by every open so far (empty for the default input).
  const std::vector<std::string>& opened() const { return m_requested; }
  // Names of the sources captured now.
  std::vector<std::string> capturing() const;

  // A convenience for scripts: one source with the given bus and form factor.
  static AudioSource source(std::string name, std::string bus, std::string formFactor,
                            AudioFormat format = {48000, 1});

  struct Live;

 private:
  void answerOpen(std::string source, CaptureHandlers handlers,
                  std::function<void(Result<std::unique_ptr<AudioCapture>>)> done);

  Executor& m_executor;
  std::shared_ptr<std::vector<Live*>> m_live = std::make_shared<std::vector<Live*>>();
  std::vector<std::string> m_requested;
  struct Held {
    std::string source;
    CaptureHandlers handlers;
    std::function<void(Result<std::unique_ptr<AudioCapture>>)> done;
  };
  std::deque<Held> m_held;
};

}  // namespace vuro
