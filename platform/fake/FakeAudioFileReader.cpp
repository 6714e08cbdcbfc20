#include "platform/fake/FakeAudioFileReader.h"

#include <algorithm>

namespace vuro {

Result<void> FakeAudioFileReader::read(const std::filesystem::path& file, const Sink& sink) {
  auto it = files.find(file);
  if (it == files.end() && !others) return Failure::system("The file " + file.string() + " could not be read");
  // Blocks of a second, like a decoder's.
  std::span<const float> samples = it != files.end() ? it->second : *others;
  while (!samples.empty()) {
    auto n = std::min<std::size_t>(samples.size(), sampleRate);
    if (auto fed = sink(samples.first(n)); !fed) return fed;
    samples = samples.subspan(n);
  }
  return {};
}

}  // namespace vuro
