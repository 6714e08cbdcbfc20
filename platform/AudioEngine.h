#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Result.h"

namespace vuro {

// The native format of a source; samples always arrive as 32-bit floats.
struct AudioFormat {
  int sampleRate = 0;
  int channels = 0;

  bool usable() const { return sampleRate > 0 && channels > 0; }
  bool operator==(const AudioFormat&) const = default;
};

// Captured audio: float samples interleaved by channel, in the capture's format.
struct AudioBlock {
  AudioFormat format;
  std::vector<float> samples;

  std::int64_t frames() const {
    return format.channels > 0 ? static_cast<std::int64_t>(samples.size()) / format.channels : 0;
  }
};

// An input of the sound server as it describes itself. The texts come from the devices (a
// Bluetooth peer names itself), so they may hold anything.
struct AudioSource {
  std::string name;         // the server's identifier, used to open it
  std::string description;  // the human name
  std::string bus;          // "bluetooth", "usb", "pci", ...; empty when unknown
  std::string formFactor;   // "internal", "headset", "webcam", ...; empty when unknown
  AudioFormat format;       // native format
  bool isMonitor = false;   // the monitor of an output, not a microphone

  bool operator==(const AudioSource&) const = default;
};

// Whether recording is possible at all; never a null engine.
enum class AudioAccess { granted, noServer, notAllowed };

struct AudioDevices {
  AudioAccess access = AudioAccess::noServer;
  std::string problem;               // the server's reason when access is not granted
  std::vector<AudioSource> sources;  // every source, monitors included, in the server's order
  std::string defaultSource;         // name of the default input; empty when none
};

// One open capture. Destroying it stops the capture: no handler runs after the destructor
// returns (it waits for a block being handed over).
class AudioCapture {
 public:
  virtual ~AudioCapture() = default;
  virtual const AudioSource& source() const = 0;
  virtual AudioFormat format() const = 0;
};

// Handlers of one capture.
struct CaptureHandlers {
  // Every AudioEngine::kBlockFrames frames, in order, none dropped, on the engine's audio
  // thread (never the executor's): measuring, converting, encoding and feeding the
  // recognizers stay off the main thread, and a main thread that stalls loses no audio.
  // It must not block for long, and must not destroy its capture.
  std::function<void(AudioBlock)> onBlock;
  // The audio configuration changed under the capture: the default input changed, the
  // source went away or the stream was moved or broken. Blocks may have stopped. On the
  // engine's executor (the main thread).
  std::function<void()> onChange;
};

// The sound server. Every answer arrives on the executor the backend was made with; no call
// blocks its caller.
class AudioEngine {
 public:
  static constexpr int kBlockFrames = 2048;

  virtual ~AudioEngine() = default;
  // The sources and the default input; "no server" and "not allowed" come back as the access.
  virtual void devices(std::function<void(AudioDevices)> done) = 0;
  // Starts capturing a source by name (empty: the default input) in its native format.
  virtual void open(std::string source, CaptureHandlers handlers,
                    std::function<void(Result<std::unique_ptr<AudioCapture>>)> done) = 0;
};

}  // namespace vuro
