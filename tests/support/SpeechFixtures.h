#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Real speech recordings of Debian's pocketsphinx-testdata, and files made from them.
namespace vuro::testing::speech {

inline const std::filesystem::path kData = "/usr/share/pocketsphinx/test/data";
// 16 kHz s16 mono without a header; the model hears exactly these words.
inline const char* const kGoForwardWords = "go forward ten meters";

inline std::vector<std::int16_t> readRaw(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> samples(bytes.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    auto lo = static_cast<std::uint8_t>(bytes[2 * i]), hi = static_cast<std::uint8_t>(bytes[2 * i + 1]);
    samples[i] = static_cast<std::int16_t>(lo | (hi << 8));
  }
  return samples;
}

// A PCM WAV file of interleaved 16-bit samples.
inline void writeWav(const std::filesystem::path& file, const std::vector<std::int16_t>& samples, int rate,
                     int channels) {
  std::ofstream out(file, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xFF)); };
  auto u16 = [&](std::uint16_t v) { for (int i = 0; i < 2; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xFF)); };
  auto data = static_cast<std::uint32_t>(samples.size() * 2);
  out.write("RIFF", 4);
  u32(36 + data);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(static_cast<std::uint16_t>(channels));
  u32(static_cast<std::uint32_t>(rate));
  u32(static_cast<std::uint32_t>(rate * channels * 2));
  u16(static_cast<std::uint16_t>(channels * 2));
  u16(16);
  out.write("data", 4);
  u32(data);
  for (auto s : samples) u16(static_cast<std::uint16_t>(s));
}

inline std::filesystem::path goForwardWav(const std::filesystem::path& folder) {
  auto file = folder / "goforward.wav";
  writeWav(file, readRaw(kData / "goforward.raw"), 16000, 1);
  return file;
}

// Converts with the ffmpeg program (a test tool from packages.txt); the output options pick
// the rate, channels and codec.
inline void convert(const std::filesystem::path& in, const std::filesystem::path& out, const std::string& options) {
  std::string command = "ffmpeg -nostdin -v error -y -i '" + in.string() + "' " + options + " '" + out.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace vuro::testing::speech
