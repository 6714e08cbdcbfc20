#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/AudioEngine.h"

namespace vuro {

// Converts captured blocks to the format a consumer needs (16 kHz mono for the recognizer and
// the recording file). One converter is kept while the input format stays the same, so the
// filter state runs on across blocks; a new input format (a device change) starts afresh.
class Resampler {
 public:
  explicit Resampler(AudioFormat target);

  // One input block in, its converted frames out; none when the input is unusable or nothing
  // came out. Output lags the input by the filter's half length (about 1 ms).
  std::optional<AudioBlock> convert(const AudioBlock& input);

  const AudioFormat& target() const { return m_target; }
  // How many converters were made so far (one per input format seen in a row).
  int convertersMade() const { return m_convertersMade; }
  // Room a converted block of that many frames needs: the proportional count plus 32.
  static std::int64_t capacity(AudioFormat input, AudioFormat target, std::int64_t frames);

 private:
  void reset(AudioFormat input);
  float tap(double distance) const;

  AudioFormat m_target;
  AudioFormat m_input;
  int m_convertersMade = 0;
  double m_step = 1;       // input frames per output frame
  double m_halfWidth = 0;  // of the filter, in input frames
  double m_scale = 1;      // filter gain at its centre
  std::vector<float> m_table;  // one side of the filter, kTableSteps entries per input frame
  std::vector<std::vector<float>> m_history;  // per target channel, the input still needed
  double m_position = 0;   // centre of the next output frame in m_history
};

}  // namespace vuro
