#include "platform/linux/DesktopPrivacy.h"

#include <gio/gio.h>

namespace vuro {
namespace {
constexpr const char* kSchema = "org.gnome.desktop.privacy";
constexpr const char* kKey = "disable-microphone";
}  // namespace

std::optional<bool> DesktopPrivacy::microphoneOff() {
  // g_settings_new() aborts the process on a schema it does not know, so ask for it first.
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (!source) return std::nullopt;
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, kSchema, TRUE);
  if (!schema) return std::nullopt;
  bool known = g_settings_schema_has_key(schema, kKey);
  std::optional<bool> off;
  if (known) {
    GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
    off = g_settings_get_boolean(settings, kKey) != FALSE;
    g_object_unref(settings);
  }
  g_settings_schema_unref(schema);
  return off;
}

}  // namespace vuro
