#pragma once
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include "platform/AudioFileReader.h"

namespace vuro {

// Audio files held in memory, already at 16 kHz mono; any other path is not found, unless
// `others` says what every other file holds (recordings whose names are made at random).
class FakeAudioFileReader final : public AudioFileReader {
 public:
  std::map<std::filesystem::path, std::vector<float>> files;
  std::optional<std::vector<float>> others;

  Result<void> read(const std::filesystem::path& file, const Sink& sink) override;
};

}  // namespace vuro
