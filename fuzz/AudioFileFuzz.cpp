// Audio files through the real reader: FFmpeg's demuxers, decoders and the conversion to 16 kHz
// mono, from a file of the private home.
#include <cmath>

#include "FuzzSupport.h"
#include "platform/linux/AudioFileReaderFfmpeg.h"

using namespace vuro;

namespace {

std::filesystem::path g_file;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_file = fuzz::privateHome() / "recording";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte says after how many blocks the sink refuses (0: never).
  if (size == 0) return 0;
  const unsigned stopAfter = data[0];
  fuzz::putFile(g_file, fuzz::text(data + 1, size - 1));
  AudioFileReaderFfmpeg reader;
  unsigned blocks = 0;
  std::size_t samples = 0;
  auto result = reader.read(g_file, [&](std::span<const float> block) -> Result<void> {
    ++blocks;
    // A block stops as soon as the sink refused: never one after it.
    VURO_FUZZ_CHECK(stopAfter == 0 || blocks <= stopAfter);
    for (float s : block) VURO_FUZZ_CHECK(std::isfinite(s) && s >= -1.0f && s <= 1.0f);
    samples += block.size();
    if (stopAfter != 0 && blocks == stopAfter) return Failure::system("the sink is full");
    return {};
  });
  // The sink's failure comes back as it is; any other failure says what went wrong.
  if (stopAfter != 0 && blocks == stopAfter) {
    VURO_FUZZ_CHECK(!result.ok());
    VURO_FUZZ_CHECK(result.failure().description() == "the sink is full");
  } else if (!result.ok()) {
    VURO_FUZZ_CHECK(!result.failure().description().empty());
  }
  (void)samples;
  return 0;
}
