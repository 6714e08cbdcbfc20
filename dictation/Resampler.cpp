#include "dictation/Resampler.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace vuro {
namespace {

// Taps of the filter at the lower of the two rates; its half length is the lag.
constexpr int kFilterSize = 32;

}  // namespace

void Resampler::FreeSwr::operator()(SwrContext* swr) const { swr_free(&swr); }

Resampler::Resampler(AudioFormat target) : m_target(target) {}
Resampler::~Resampler() = default;
Resampler::Resampler(Resampler&&) noexcept = default;
Resampler& Resampler::operator=(Resampler&&) noexcept = default;

std::int64_t Resampler::capacity(AudioFormat input, AudioFormat target, std::int64_t frames) {
  if (!input.usable()) return 32;
  return static_cast<std::int64_t>(static_cast<std::uint32_t>(static_cast<double>(target.sampleRate) *
                                                              static_cast<double>(frames) / input.sampleRate)) +
         32;
}

void Resampler::reset(AudioFormat input) {
  m_input = input;
  ++m_convertersMade;
  m_swr.reset();
  // Equal rates need no filter, only the channel mix.
  if (input.sampleRate == m_target.sampleRate) return;
  AVChannelLayout layout;
  av_channel_layout_default(&layout, m_target.channels);
  SwrContext* swr = nullptr;
  if (swr_alloc_set_opts2(&swr, &layout, AV_SAMPLE_FMT_FLT, m_target.sampleRate, &layout, AV_SAMPLE_FMT_FLT,
                          input.sampleRate, 0, nullptr) < 0)
    return;
  m_swr.reset(swr);
  av_opt_set_int(swr, "filter_size", kFilterSize, 0);
  if (swr_init(swr) < 0) {
    m_swr.reset();
    return;
  }
  // Leading silence as long as the filter's half length (counted at the lower rate), so the
  // output keeps pace with the input from the first block on.
  const double lower = std::min(input.sampleRate, m_target.sampleRate);
  auto lead = std::lround(kFilterSize / 2.0 * input.sampleRate / lower);
  swr_inject_silence(swr, static_cast<int>(lead));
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
  m_mixed.resize(static_cast<std::size_t>(frames * outChannels));
  for (std::int64_t f = 0; f < frames; ++f) {
    const float* frame = samples + f * inChannels;
    for (int c = 0; c < outChannels; ++c) {
      float value;
      if (outChannels == 1 && inChannels > 1) {
        float sum = 0;
        for (int k = 0; k < inChannels; ++k) sum += frame[k];
        value = sum / static_cast<float>(inChannels);
      } else {
        value = frame[std::min(c, inChannels - 1)];
      }
      m_mixed[static_cast<std::size_t>(f * outChannels + c)] = std::isfinite(value) ? value : 0.0f;
    }
  }

  AudioBlock out;
  out.format = m_target;
  if (input.format.sampleRate == m_target.sampleRate) {
    out.samples = m_mixed;
    return out;
  }
  if (!m_swr) return std::nullopt;
  const auto room = capacity(input.format, m_target, frames);
  out.samples.resize(static_cast<std::size_t>(room * outChannels));
  auto* dst = reinterpret_cast<std::uint8_t*>(out.samples.data());
  const auto* src = reinterpret_cast<const std::uint8_t*>(m_mixed.data());
  int made = swr_convert(m_swr.get(), &dst, static_cast<int>(room), &src, static_cast<int>(frames));
  if (made <= 0) return std::nullopt;
  out.samples.resize(static_cast<std::size_t>(made) * static_cast<std::size_t>(outChannels));
  return out;
}

}  // namespace vuro
