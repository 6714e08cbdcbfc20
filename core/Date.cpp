#include "core/Date.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace vuro {

Date Date::now() { return fromSystem(std::chrono::system_clock::now()); }

Date Date::fromSystem(std::chrono::system_clock::time_point tp) {
  using namespace std::chrono;
  double since1970 = duration<double>(tp.time_since_epoch()).count();
  return Date{since1970 - kReferenceDateOffset};
}

std::chrono::system_clock::time_point Date::toSystem() const {
  using namespace std::chrono;
  return system_clock::time_point(duration_cast<system_clock::duration>(duration<double>(secondsSince1970())));
}

double Date::secondsSince1970() const { return secondsSinceReference + kReferenceDateOffset; }

std::string Date::iso8601() const {
  double s = std::floor(secondsSince1970());
  std::time_t t = static_cast<std::time_t>(s);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buffer;
}

}  // namespace vuro
