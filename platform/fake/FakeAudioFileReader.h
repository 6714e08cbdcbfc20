#pragma once
#include <filesystem>
#include <map>
#include <vector>

#include "platform/AudioFileReader.h"

namespace vuro {

// Audio files held in memory, already at 16 kHz mono; any other path is not found.
class FakeAudioFileReader final : public AudioFileReader {
 public:
  std::map<std::filesystem::path, std::vector<float>> files;

  Result<void> read(const std::filesystem::path& file, const Sink& sink) override;
};

}  // namespace vuro
