#include "dictation/AudioStats.h"

#include <cmath>
#include <cstdio>

#include "core/Unicode.h"

namespace vuro {
namespace {

float finiteOrZero(float value) { return std::isfinite(value) ? value : 0.0f; }

// Device names come from outside; nothing they hold may break a log line or the panel.
std::string shownName(std::string_view device) {
  std::string name = unicode::withoutControls(device);
  return name.empty() ? "?" : name;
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
  char peakText[32];
  std::snprintf(peakText, sizeof peakText, "%.2f", static_cast<double>(finiteOrZero(peak)));
  return "device=\"" + shownName(device) + "\" frames=" + std::to_string(frames) + " peak=" + peakText +
         " restarts=" + std::to_string(restarts);
}

std::string AudioStats::silenceMessage() const {
  if (frames == 0) return "The microphone (" + shownName(device) + ") sent no sound";
  if (finiteOrZero(peak) < kSilencePeak) return "The microphone (" + shownName(device) + ") is very quiet: nothing heard";
  return "No words recognized";
}

bool AudioStats::silent() const { return frames < 1 || finiteOrZero(peak) < kSilencePeak; }

}  // namespace vuro
