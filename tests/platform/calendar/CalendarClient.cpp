#include "tests/platform/calendar/CalendarClient.h"

#include <cstdlib>
#include <ctime>

// The client library keeps its D-Bus object manager's allocations until the process ends.
// glib has no frame pointers: only the slow unwinder finds the library's frame to match.
extern "C" const char* __lsan_default_suppressions() { return "leak:e_dbus_object_manager_client_new_for_bus_sync\n"; }
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

namespace vuro::testing::notes {

bool useCalendarService(const char* zone, const std::string& client) {
  setenv("TZ", zone, 1);
  tzset();
  const std::string dir = std::string(VURO_CALENDAR_DIR) + "/" + client;
  setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);
  setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
  setenv("GSETTINGS_BACKEND", "memory", 1);
  return true;
}

}  // namespace vuro::testing::notes
