#include "dictation/Resampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace vuro {
namespace {

constexpr double kZeroCrossings = 16;
constexpr double kPassBand = 0.95;
// Rates whose ratio needs more phases than this share the nearest of this many.
constexpr std::int64_t kMaxTables = 1024;

}  // namespace

Resampler::Resampler(AudioFormat target) : m_target(target) {}

std::int64_t Resampler::capacity(AudioFormat input, AudioFormat target, std::int64_t frames) {
  if (!input.usable()) return 32;
  return static_cast<std::int64_t>(static_cast<std::uint32_t>(static_cast<double>(target.sampleRate) *
                                                              static_cast<double>(frames) / input.sampleRate)) +
         32;
}

void Resampler::reset(AudioFormat input) {
  m_input = input;
  ++m_convertersMade;
  const std::int64_t common = std::gcd(std::int64_t{input.sampleRate}, std::int64_t{m_target.sampleRate});
  m_phases = m_target.sampleRate / common;
  m_step = input.sampleRate / common;
  m_phase = 0;
  const auto channels = static_cast<std::size_t>(m_target.channels);
  if (input.sampleRate == m_target.sampleRate) {
    // Equal rates need no filter, only the channel mix.
    m_halfTaps = 0;
    m_index = 0;
    m_history.assign(channels, {});
    return;
  }
  // A windowed sinc whose cut-off (cycles per input frame) lies below both Nyquist frequencies.
  const double cutoff = 0.5 * kPassBand * std::min(1.0, static_cast<double>(m_phases) / static_cast<double>(m_step));
  m_halfTaps = static_cast<int>(std::ceil(kZeroCrossings / (2 * cutoff)));
  m_tables = static_cast<std::size_t>(std::min(m_phases, kMaxTables));
  const auto taps = static_cast<std::size_t>(2 * m_halfTaps);
  m_coefficients.assign(m_tables * taps, 0.0f);
  for (std::size_t t = 0; t < m_tables; ++t) {
    const double fraction = static_cast<double>(t) / static_cast<double>(m_tables);
    for (std::size_t k = 0; k < taps; ++k) {
      // Tap k reads the input at index - halfTaps + 1 + k.
      const double distance = fraction + m_halfTaps - 1 - static_cast<double>(k);
      const double x = std::abs(distance) / m_halfTaps;
      if (x >= 1) continue;
      const double arg = 2 * cutoff * distance;
      const double sinc = arg == 0 ? 1.0 : std::sin(std::numbers::pi * arg) / (std::numbers::pi * arg);
      const double window = 0.42 + 0.5 * std::cos(std::numbers::pi * x) + 0.08 * std::cos(2 * std::numbers::pi * x);
      m_coefficients[t * taps + k] = static_cast<float>(2 * cutoff * sinc * window);
    }
  }
  // Leading silence, so the first output frames need no input from before the start; the
  // output lags the input by about halfTaps input frames.
  m_history.assign(channels, std::vector<float>(taps, 0.0f));
  m_index = static_cast<std::size_t>(m_halfTaps);
}

std::optional<AudioBlock> Resampler::convert(const AudioBlock& input) {
  if (!input.format.usable() || !m_target.usable()) return std::nullopt;
  std::int64_t frames = input.frames();
  if (frames <= 0) return std::nullopt;
  if (m_convertersMade == 0 || input.format != m_input) reset(input.format);

  const int inChannels = input.format.channels;
  const int outChannels = m_target.channels;
  const auto* samples = input.samples.data();
  // Channel mixing first: a mono target averages every channel; otherwise channels map
  // one to one, the last input channel standing in for any missing ones.
  for (int c = 0; c < outChannels; ++c) {
    auto& history = m_history[static_cast<std::size_t>(c)];
    history.reserve(history.size() + static_cast<std::size_t>(frames));
    for (std::int64_t f = 0; f < frames; ++f) {
      const float* frame = samples + f * inChannels;
      float value;
      if (outChannels == 1 && inChannels > 1) {
        float sum = 0;
        for (int k = 0; k < inChannels; ++k) sum += frame[k];
        value = sum / static_cast<float>(inChannels);
      } else {
        value = frame[std::min(c, inChannels - 1)];
      }
      history.push_back(std::isfinite(value) ? value : 0.0f);
    }
  }

  AudioBlock out;
  out.format = m_target;
  const std::size_t available = m_history[0].size();
  const auto half = static_cast<std::size_t>(m_halfTaps);
  const std::size_t taps = 2 * half;
  out.samples.reserve(static_cast<std::size_t>(capacity(input.format, m_target, frames) * outChannels));
  while (m_index + half < available) {
    const auto table = static_cast<std::size_t>(m_phase * static_cast<std::int64_t>(m_tables) / m_phases);
    const float* weights = m_coefficients.data() + table * taps;
    for (int c = 0; c < outChannels; ++c) {
      const auto& history = m_history[static_cast<std::size_t>(c)];
      float value;
      if (taps == 0) {
        value = history[m_index];
      } else {
        const float* from = history.data() + (m_index + 1 - half);
        value = 0;
        for (std::size_t k = 0; k < taps; ++k) value += from[k] * weights[k];
      }
      out.samples.push_back(value);
    }
    m_phase += m_step;
    m_index += static_cast<std::size_t>(m_phase / m_phases);
    m_phase %= m_phases;
  }
  // Keep only the input that later output frames still reach.
  const std::size_t keepFrom = std::min(m_index + 1 - std::min(m_index + 1, half), available);
  for (auto& history : m_history) history.erase(history.begin(), history.begin() + static_cast<std::ptrdiff_t>(keepFrom));
  m_index -= keepFrom;

  if (out.samples.empty()) return std::nullopt;
  return out;
}

}  // namespace vuro
