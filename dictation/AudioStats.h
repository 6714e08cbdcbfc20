#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace vuro {

// What one capture heard: the device, how much audio, how loud, how often it re-attached.
struct AudioStats {
  static constexpr float kSilencePeak = 0.15f;

  std::string device = "?";
  std::int64_t frames = 0;
  float peak = 0;
  std::int64_t restarts = 0;

  // Fresh statistics for a device; its name loses control characters, an empty one reads "?".
  static AudioStats named(std::string_view device);

  // Counts one block: frames add up, the peak only rises, a level that is not finite is 0.
  void count(std::int64_t blockFrames, float level);

  // device="<name>" frames=<n> peak=<%.2f> restarts=<n>, for log lines.
  std::string summary() const;
  // What the user is told when nothing was recognized.
  std::string silenceMessage() const;
  // No frames, or the peak stayed under the silence floor.
  bool silent() const;

  bool operator==(const AudioStats&) const = default;
};

}  // namespace vuro
