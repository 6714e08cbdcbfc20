#include "dictation/AudioStats.h"

#include <charconv>
#include <cmath>

#include "core/Unicode.h"

namespace vuro {
namespace {

float finiteOrZero(float value) { return std::isfinite(value) ? value : 0.0f; }

// Device names come from outside; nothing they hold may break a log line or the panel.
std::string shownName(std::string_view device) {
  std::string name = unicode::withoutControls(device);
  return name.empty() ? "?" : name;
}

// Two decimals with a point: printf would follow the user's numeric locale ("0,15").
std::string twoDecimals(float value) {
  char text[64];
  auto [end, ec] = std::to_chars(text, text + sizeof text, static_cast<double>(value), std::chars_format::fixed, 2);
  return ec == std::errc() ? std::string(text, end) : std::string("0.00");
}

// A quote in a device's name must not end the log value early.
std::string quotedName(std::string_view device) {
  std::string name = shownName(device);
  for (auto& c : name)
    if (c == '"' || c == '\\') c = '\'';
  return name;
}

}  // namespace

AudioStats AudioStats::named(std::string_view device) {
  AudioStats stats;
  stats.device = shownName(device);
  return stats;
}

void AudioStats::count(std::int64_t blockFrames, float level) {
  if (blockFrames > 0) frames += blockFrames;
  level = finiteOrZero(level);
  if (finiteOrZero(peak) <= level) peak = level;
}

std::string AudioStats::summary() const {
  std::string peakText = twoDecimals(finiteOrZero(peak));
  return "device=\"" + quotedName(device) + "\" frames=" + std::to_string(frames) + " peak=" + peakText +
         " restarts=" + std::to_string(restarts);
}

std::string AudioStats::silenceMessage() const {
  if (frames == 0) return "The microphone (" + shownName(device) + ") sent no sound";
  if (finiteOrZero(peak) < kSilencePeak) return "The microphone (" + shownName(device) + ") is very quiet: nothing heard";
  return "No words recognized";
}

bool AudioStats::silent() const { return frames < 1 || finiteOrZero(peak) < kSilencePeak; }

}  // namespace vuro
