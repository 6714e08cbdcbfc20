#include "core/Config.h"

#include <system_error>

#include "core/Files.h"
#include "core/JsonFields.h"
#include "core/Paths.h"
#include "core/VuroError.h"

namespace vuro {
namespace {

using std::filesystem::perms;

}  // namespace

std::string Config::defaultServerURL() { return "https://api.vuro.app/api/v1"; }

std::filesystem::path Config::directory() { return paths::appData(); }

std::filesystem::path Config::file() { return directory() / "config.json"; }

Result<Config> Config::decode(const Json& o) {
  if (!o.is_object()) return Failure::system("the settings are not a JSON object");
  Config c;
  // A present, non-null key must have the right type; anything else keeps the default.
  using json::readBool, json::readString, json::readStrings;
  for (auto r : {readString(o, "hotkey", c.hotkey), readString(o, "commandHotkey", c.commandHotkey),
                 readString(o, "locale", c.locale), readString(o, "microphone", c.microphone),
                 readBool(o, "cleanup", c.cleanup), readBool(o, "useAppContext", c.useAppContext),
                 readBool(o, "keepHistory", c.keepHistory), readBool(o, "recordCallAudio", c.recordCallAudio),
                 readBool(o, "meetingReminders", c.meetingReminders), readStrings(o, "vocabulary", c.vocabulary),
                 readString(o, "speech", c.speech), readString(o, "serverURL", c.serverURL)}) {
    if (!r) return r.failure();
  }
  return c;
}

Result<Config> Config::decodeText(std::string_view text) {
  auto parsed = json::parse(text);
  if (!parsed) return parsed.failure();
  return decode(*parsed);
}

Json Config::encode() const {
  Json o = Json::object();
  o["hotkey"] = hotkey;
  o["commandHotkey"] = commandHotkey;
  o["locale"] = locale;
  o["microphone"] = microphone;
  o["cleanup"] = cleanup;
  o["useAppContext"] = useAppContext;
  o["keepHistory"] = keepHistory;
  o["recordCallAudio"] = recordCallAudio;
  o["meetingReminders"] = meetingReminders;
  o["vocabulary"] = vocabulary;
  o["speech"] = speech;
  o["serverURL"] = serverURL;
  return o;
}

Result<Config> Config::load() {
  std::error_code ec;
  const auto path = file();
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
    Config defaults;
    if (auto w = defaults.write(); !w) return w.failure();
    return defaults;
  }
  // A FIFO would be waited on for good and a device read without end: regular files only.
  auto text = files::readRegularFile(path, kMaxFileBytes);
  if (!text) return text.failure();
  auto decoded = decodeText(*text);
  if (!decoded) return VuroError::badConfig(decoded.failure().description());
  return decoded;
}

Result<void> Config::write() const {
  if (auto r = files::createFolders(directory(), perms::owner_all); !r) return r;
  auto bytes = json::write(encode(), {.pretty = true, .escapeSlash = false});
  if (!bytes) return bytes.failure();
  if (auto r = files::writeAtomically(file(), *bytes + "\n"); !r) return r;
  return files::setMode(file(), perms::owner_read | perms::owner_write);
}

std::filesystem::path Config::unreadableFile() { return directory() / "config.json.bad"; }

Result<void> Config::keepUnreadable() {
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(file(), ec))) return {};
  std::filesystem::rename(file(), unreadableFile(), ec);
  if (ec) return Failure::system("config.json cannot be kept as config.json.bad: " + ec.message());
  return {};
}

std::vector<HotkeyKey> Config::watchedKeys() const {
  std::vector<HotkeyKey> keys{hotkeyKeyFromRaw(hotkey).value_or(HotkeyKey::rightOption)};
  if (auto command = commandKey()) keys.push_back(*command);
  return keys;
}

std::optional<HotkeyKey> Config::commandKey() const {
  auto command = hotkeyKeyFromRaw(commandHotkey);
  if (!command || *command == hotkeyKeyFromRaw(hotkey).value_or(HotkeyKey::rightOption)) return std::nullopt;
  return command;
}

}  // namespace vuro
