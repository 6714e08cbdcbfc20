#include "core/Config.h"

#include <system_error>

#include "core/Files.h"
#include "core/Paths.h"
#include "core/VuroError.h"

namespace vuro {
namespace {

using std::filesystem::perms;

// A present, non-null key must have the right type; anything else keeps the default.
Result<void> readText(const Json& o, const char* key, std::string& field) {
  auto it = o.find(key);
  if (it == o.end() || it->is_null()) return {};
  if (!it->is_string()) return Failure::system(std::string("the value of \"") + key + "\" is not a text");
  field = it->get<std::string>();
  return {};
}

Result<void> readBool(const Json& o, const char* key, bool& field) {
  auto it = o.find(key);
  if (it == o.end() || it->is_null()) return {};
  if (!it->is_boolean()) return Failure::system(std::string("the value of \"") + key + "\" is not true or false");
  field = it->get<bool>();
  return {};
}

Result<void> readTextList(const Json& o, const char* key, std::vector<std::string>& field) {
  auto it = o.find(key);
  if (it == o.end() || it->is_null()) return {};
  if (!it->is_array()) return Failure::system(std::string("the value of \"") + key + "\" is not a list");
  std::vector<std::string> list;
  for (const auto& element : *it) {
    if (!element.is_string()) return Failure::system(std::string("an entry of \"") + key + "\" is not a text");
    list.push_back(element.get<std::string>());
  }
  field = std::move(list);
  return {};
}

}  // namespace

std::string Config::defaultServerURL() { return "https://api.vuro.app/api/v1"; }

std::filesystem::path Config::directory() { return paths::appData(); }

std::filesystem::path Config::file() { return directory() / "config.json"; }

Result<Config> Config::decode(const Json& o) {
  if (!o.is_object()) return Failure::system("the settings are not a JSON object");
  Config c;
  for (auto r : {readText(o, "hotkey", c.hotkey), readText(o, "commandHotkey", c.commandHotkey),
                 readText(o, "locale", c.locale), readText(o, "microphone", c.microphone),
                 readBool(o, "cleanup", c.cleanup), readBool(o, "useAppContext", c.useAppContext),
                 readBool(o, "keepHistory", c.keepHistory), readBool(o, "recordCallAudio", c.recordCallAudio),
                 readBool(o, "meetingReminders", c.meetingReminders), readTextList(o, "vocabulary", c.vocabulary),
                 readText(o, "speech", c.speech), readText(o, "serverURL", c.serverURL)}) {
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
  auto text = files::readAll(path);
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
