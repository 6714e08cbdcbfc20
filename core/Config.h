#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/HotkeyKey.h"
#include "core/Json.h"
#include "core/Result.h"

namespace vuro {

// The user's settings; config.json is the only place they live, so every user loads afresh.
struct Config {
  std::string hotkey = "rightOption";
  std::string commandHotkey = "rightCommand";
  std::string locale = "en-US";
  std::string microphone = "auto";
  bool cleanup = true;
  bool useAppContext = true;
  bool keepHistory = true;
  bool recordCallAudio = true;
  bool meetingReminders = true;
  std::vector<std::string> vocabulary;
  std::string speech = "cloud";
  std::string serverURL = defaultServerURL();

  // A larger config.json fails to load, as one that is no regular file does.
  static constexpr std::size_t kMaxFileBytes = 16u << 20;

  static std::string defaultServerURL();
  static std::filesystem::path directory();
  static std::filesystem::path file();

  // Missing file: the defaults, written first. A file that does not decode gives
  // VuroError::badConfig with the decoder's reason. A decoded file is never rewritten.
  static Result<Config> load();
  Result<void> write() const;
  // config.json.bad beside config.json: where a file that did not load is kept, so the next
  // write does not lose it. Moving it there replaces an older one; no file is no failure.
  static std::filesystem::path unreadableFile();
  static Result<void> keepUnreadable();

  // Every key optional (null = missing); a present key of the wrong type fails the whole file.
  static Result<Config> decode(const Json& object);
  static Result<Config> decodeText(std::string_view text);
  Json encode() const;

  std::vector<HotkeyKey> watchedKeys() const;
  std::optional<HotkeyKey> commandKey() const;

  bool operator==(const Config&) const = default;
};

}  // namespace vuro
