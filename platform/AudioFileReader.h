#pragma once
#include <filesystem>
#include <functional>
#include <span>

#include "core/Result.h"

namespace vuro {

// Reads a common audio file (WAV, M4A/AAC, MP3, ... at any rate and channel count) as
// 16 kHz mono samples in [-1, 1], handed over block by block so a long file needs little memory.
class AudioFileReader {
 public:
  static constexpr int sampleRate = 16000;
  using Sink = std::function<Result<void>(std::span<const float>)>;

  virtual ~AudioFileReader() = default;
  // A failure of the sink stops the reading and is returned as it is.
  virtual Result<void> read(const std::filesystem::path& file, const Sink& sink) = 0;
};

}  // namespace vuro
