#include "dictation/Resampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vuro {
namespace {

constexpr int kTableSteps = 256;
constexpr double kZeroCrossings = 16;
constexpr double kPassBand = 0.95;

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
  m_step = static_cast<double>(input.sampleRate) / m_target.sampleRate;
  // Cut-off in cycles per input frame: below the lower of the two Nyquist frequencies.
  double cutoff = 0.5 * kPassBand * std::min(1.0, 1.0 / m_step);
  // Equal rates need no filter, only the channel mix.
  m_halfWidth = input.sampleRate == m_target.sampleRate ? 0.0 : kZeroCrossings / (2 * cutoff);
  m_scale = 2 * cutoff;
  int entries = static_cast<int>(std::ceil(m_halfWidth * kTableSteps)) + 2;
  m_table.assign(static_cast<std::size_t>(entries), 0.0f);
  for (int i = 0; i < entries; ++i) {
    double t = static_cast<double>(i) / kTableSteps;
    if (t >= m_halfWidth) break;
    double x = 2 * cutoff * t;
    double sinc = x == 0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
    // Blackman window over the whole length of the filter.
    double w = 0.42 + 0.5 * std::cos(std::numbers::pi * t / m_halfWidth) +
               0.08 * std::cos(2 * std::numbers::pi * t / m_halfWidth);
    m_table[static_cast<std::size_t>(i)] = static_cast<float>(m_scale * sinc * w);
  }
  // Leading silence, so the first output frames need no input from before the start.
  auto lead = m_halfWidth > 0 ? static_cast<std::size_t>(std::ceil(2 * m_halfWidth)) + 1 : 0;
  m_history.assign(static_cast<std::size_t>(m_target.channels), std::vector<float>(lead, 0.0f));
  m_position = static_cast<double>(lead) - m_halfWidth;
}

float Resampler::tap(double distance) const {
  double at = std::abs(distance) * kTableSteps;
  auto i = static_cast<std::size_t>(at);
  if (i + 1 >= m_table.size()) return 0.0f;
  auto frac = static_cast<float>(at - static_cast<double>(i));
  return m_table[i] + (m_table[i + 1] - m_table[i]) * frac;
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
  const bool same = input.format.sampleRate == m_target.sampleRate;
  out.samples.reserve(static_cast<std::size_t>(capacity(input.format, m_target, frames) * outChannels));
  while (m_position + m_halfWidth < static_cast<double>(available)) {
    for (int c = 0; c < outChannels; ++c) {
      const auto& history = m_history[static_cast<std::size_t>(c)];
      double value = 0;
      if (same) {
        value = history[static_cast<std::size_t>(m_position)];
      } else {
        auto first = static_cast<std::size_t>(std::ceil(m_position - m_halfWidth));
        auto last = static_cast<std::size_t>(std::floor(m_position + m_halfWidth));
        for (std::size_t i = first; i <= last; ++i) value += history[i] * tap(m_position - static_cast<double>(i));
      }
      out.samples.push_back(static_cast<float>(value));
    }
    m_position += m_step;
  }
  // Keep only the input that later output frames still reach.
  auto keepFrom = static_cast<std::size_t>(std::max(0.0, std::floor(m_position - m_halfWidth) - 1));
  keepFrom = std::min(keepFrom, available);
  for (auto& history : m_history) history.erase(history.begin(), history.begin() + static_cast<std::ptrdiff_t>(keepFrom));
  m_position -= static_cast<double>(keepFrom);

  if (out.samples.empty()) return std::nullopt;
  return out;
}

}  // namespace vuro
