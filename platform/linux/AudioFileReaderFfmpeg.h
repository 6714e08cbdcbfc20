#pragma once
#include "platform/AudioFileReader.h"

namespace vuro {

// FFmpeg's demuxers and decoders, resampled and mixed down with libswresample.
class AudioFileReaderFfmpeg final : public AudioFileReader {
 public:
  Result<void> read(const std::filesystem::path& file, const Sink& sink) override;
};

}  // namespace vuro
