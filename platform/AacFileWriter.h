#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <span>

#include "core/Result.h"

namespace vuro {

// A compressed recording being written: AAC, 16 kHz, mono, 32 kbit/s in an .m4a container.
// The container's index is written by close(), so the file is unusable until then.
class AacFileWriter {
 public:
  static constexpr int kSampleRate = 16000;
  static constexpr int kBitRate = 32000;

  virtual ~AacFileWriter() = default;
  // 16 kHz mono samples in -1...1; encoded as they come, nothing kept beyond one frame.
  virtual Result<void> write(std::span<const float> samples) = 0;
  // Encodes what is left, writes the index and closes the file; later calls do nothing.
  virtual Result<void> close() = 0;

  // Creates the file (which must not exist yet) readable and writable by its owner only.
  using Factory = std::function<Result<std::unique_ptr<AacFileWriter>>(const std::filesystem::path&)>;
};

}  // namespace vuro
