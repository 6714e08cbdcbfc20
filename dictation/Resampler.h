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

  AudioFormat m_target;
  AudioFormat m_input;
  int m_convertersMade = 0;
  // Output frame k sits at input position k * m_step / m_phases: an index into m_history and
  // a phase, the remainder in steps of 1 / m_phases frames.
  std::int64_t m_phases = 1;
  std::int64_t m_step = 1;
  std::size_t m_index = 0;
  std::int64_t m_phase = 0;
  int m_halfTaps = 0;  // taps on each side of the position; 0 when the rates are equal
  std::size_t m_tables = 1;
  std::vector<float> m_coefficients;  // m_tables rows of 2 * m_halfTaps taps
  std::vector<std::vector<float>> m_history;  // per target channel, the input still needed
};

}  // namespace vuro
