#include "notes/CalendarConsent.h"

#include "core/Date.h"
#include "core/Files.h"
#include "core/Json.h"
#include "core/Paths.h"

namespace vuro {

std::filesystem::path CalendarConsent::file() { return paths::appData() / "calendar-access.json"; }

bool CalendarConsent::given() {
  auto text = files::readRegularFile(file(), 4096);
  if (!text) return false;
  // Read as every file of ours is: a NUL byte or anything after the object makes it unreadable.
  auto json = json::parse(*text);
  if (!json || !json->is_object()) return false;
  auto granted = json->find("granted");
  return granted != json->end() && granted->is_boolean() && granted->get<bool>();
}

Result<void> CalendarConsent::give() {
  auto folder = files::createFolders(paths::appData(), std::filesystem::perms::owner_all);
  if (!folder) return folder;
  Json json = {{"granted", true}, {"date", Date::now().secondsSinceReference}};
  return files::writeAtomically(file(), json.dump());
}

}  // namespace vuro
