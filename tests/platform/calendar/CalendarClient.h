#pragma once
#include <string>

namespace vuro::testing::notes {

// Makes this process a client of the fixture's calendar service: `zone` as the user's time
// zone, and the client library's folders inside the fixture's folder under `client` (never the
// real home). Call it before anything reads them, from a namespace-scope initialiser.
bool useCalendarService(const char* zone, const std::string& client);

}  // namespace vuro::testing::notes
