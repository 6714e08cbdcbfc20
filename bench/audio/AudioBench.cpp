// Prints what one second of 48 kHz stereo microphone audio costs on the thread that receives
// the blocks, step by step, and the conversion next to libswresample's on the same blocks.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include "dictation/AudioInput.h"
#include "dictation/Resampler.h"
#include "platform/linux/AacFileWriterFfmpeg.h"

using namespace vuro;
using Seconds = std::chrono::duration<double>;

namespace {

constexpr int kSeconds = 120;
constexpr AudioFormat kInput{48000, 2};

std::vector<AudioBlock> blocks() {
  std::vector<AudioBlock> out;
  std::int64_t at = 0;
  const std::int64_t total = std::int64_t{kSeconds} * kInput.sampleRate;
  while (at + AudioEngine::kBlockFrames <= total) {
    AudioBlock block{kInput, {}};
    for (int i = 0; i < AudioEngine::kBlockFrames; ++i, ++at) {
      double t = static_cast<double>(at) / kInput.sampleRate;
      auto v = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 220 * t) * (0.6 + 0.4 * std::sin(3 * t)));
      block.samples.push_back(v);
      block.samples.push_back(v * 0.8f);
    }
    out.push_back(std::move(block));
  }
  return out;
}

template <class F>
double timed(F&& f) {
  auto start = std::chrono::steady_clock::now();
  f();
  return Seconds(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  auto input = blocks();
  std::printf("%d s of %d Hz, %d channels, in %zu blocks of %d frames\n", kSeconds, kInput.sampleRate,
              kInput.channels, input.size(), AudioEngine::kBlockFrames);

  float sink = 0;
  double level = timed([&] {
    for (const auto& b : input) sink += AudioInput::loudness(b);
  });

  std::vector<AudioBlock> converted;
  double ours = timed([&] {
    Resampler resampler({16000, 1});
    for (const auto& b : input) {
      if (auto out = resampler.convert(b)) converted.push_back(std::move(*out));
    }
  });

  double reference = timed([&] {
    SwrContext* swr = nullptr;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO, mono = AV_CHANNEL_LAYOUT_MONO;
    swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_FLT, 16000, &stereo, AV_SAMPLE_FMT_FLT, kInput.sampleRate, 0,
                        nullptr);
    swr_init(swr);
    std::vector<float> out(4096);
    for (const auto& b : input) {
      auto* dst = reinterpret_cast<uint8_t*>(out.data());
      const auto* src = reinterpret_cast<const uint8_t*>(b.samples.data());
      int n = swr_convert(swr, &dst, 4096, &src, AudioEngine::kBlockFrames);
      if (n > 0) sink += out[0];
    }
    swr_free(&swr);
  });

  auto file = std::filesystem::temp_directory_path() / "vuro-audio-bench.m4a";
  std::filesystem::remove(file);
  double encode = timed([&] {
    auto writer = openAacFileWriter(file);
    if (!writer) return;
    for (const auto& b : converted) (void)(*writer)->write(b.samples);
    (void)(*writer)->close();
  });
  auto bytes = std::filesystem::exists(file) ? std::filesystem::file_size(file) : 0;
  std::filesystem::remove(file);

  auto perSecond = [](double total) { return total / kSeconds * 1e3; };
  std::printf("level (loudness)          %8.3f ms per second of audio\n", perSecond(level));
  std::printf("to 16 kHz mono, ours      %8.3f ms per second of audio\n", perSecond(ours));
  std::printf("to 16 kHz mono, swresample%8.3f ms per second of audio (reference)\n", perSecond(reference));
  std::printf("AAC 32 kbit/s encoding    %8.3f ms per second of audio\n", perSecond(encode));
  std::printf("whole path                %8.3f ms per second of audio = %.4f of real time\n",
              perSecond(level + ours + encode), (level + ours + encode) / kSeconds);
  std::printf("ours / swresample         %8.2f\n", ours / reference);
  std::printf("file                      %8.1f kB per second\n", static_cast<double>(bytes) / kSeconds / 1000);
  return sink == 12345.0f ? 1 : 0;
}
