#include "core/Dictation.h"

#include "core/JsonFields.h"
#include "core/Unicode.h"

namespace vuro {

int Dictation::words() const { return static_cast<int>(unicode::splitAtBlanks(text).size()); }

Json Dictation::toJson() const {
  Json o = Json::object();
  o["id"] = id.text();
  o["date"] = date.secondsSinceReference;
  o["kind"] = kind;
  o["appName"] = appName;
  o["raw"] = raw;
  o["text"] = text;
  o["seconds"] = seconds;
  return o;
}

Result<Dictation> Dictation::fromJson(const Json& o) {
  if (!o.is_object()) return Failure::system("A history entry is not a JSON object");
  auto uuid = json::requireId(o, "id");
  if (!uuid) return uuid.failure();
  auto date = json::requireNumber(o, "date");
  if (!date) return date.failure();
  auto kind = json::requireString(o, "kind");
  if (!kind) return kind.failure();
  auto appName = json::requireString(o, "appName");
  if (!appName) return appName.failure();
  auto raw = json::requireString(o, "raw");
  if (!raw) return raw.failure();
  auto text = json::requireString(o, "text");
  if (!text) return text.failure();
  auto seconds = json::requireNumber(o, "seconds");
  if (!seconds) return seconds.failure();
  Dictation d;
  d.id = *uuid;
  d.date = Date{*date};
  d.kind = std::move(*kind);
  d.appName = std::move(*appName);
  d.raw = std::move(*raw);
  d.text = std::move(*text);
  d.seconds = *seconds;
  return d;
}

}  // namespace vuro
