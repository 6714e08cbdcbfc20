#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/AudioEngine.h"

struct SwrContext;

namespace vuro {

// Converts captured blocks to the format a consumer needs (16 kHz mono for the recognizer and
// the recording file): the channels are mixed here, the rate is converted by libswresample.
// One converter is kept while the input format stays the same, so the filter state runs on
// across blocks; a new input format (a device change) starts afresh.
class Resampler {
 public:
  explicit Resampler(AudioFormat target);
  ~Resampler();
  Resampler(Resampler&&) noexcept;
  Resampler& operator=(Resampler&&) noexcept;

  // One input block in, its converted frames out; none when the input is unusable or nothing
  // came out. Output lags the input by the filter's half length (1 to 2 ms), and from the first
  // block on the frame count follows the ratio of the rates.
  std::optional<AudioBlock> convert(const AudioBlock& input);

  const AudioFormat& target() const { return m_target; }
  // How many converters were made so far (one per input format seen in a row).
  int convertersMade() const { return m_convertersMade; }
  // Room a converted block of that many frames needs: the proportional count plus 32.
  static std::int64_t capacity(AudioFormat input, AudioFormat target, std::int64_t frames);

 private:
  struct FreeSwr {
    void operator()(SwrContext* swr) const;
  };
  void reset(AudioFormat input);

  AudioFormat m_target;
  AudioFormat m_input;
  int m_convertersMade = 0;
  std::unique_ptr<SwrContext, FreeSwr> m_swr;  // none when the rates are equal
  std::vector<float> m_mixed;                  // the block in the target's channels
};

}  // namespace vuro
