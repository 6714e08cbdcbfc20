#pragma once
#include <chrono>
#include <compare>
#include <string>

namespace vuro {

// A point in time as the files store it: seconds since 2001-01-01T00:00:00Z, with a fraction.
struct Date {
  double secondsSinceReference = 0;

  static Date now();
  static Date fromSystem(std::chrono::system_clock::time_point tp);
  std::chrono::system_clock::time_point toSystem() const;
  double secondsSince1970() const;
  // ISO 8601 in UTC with seconds and "Z", no fraction: 2026-01-05T09:30:12Z
  std::string iso8601() const;

  auto operator<=>(const Date&) const = default;
};

// Seconds from 1970-01-01 to 2001-01-01.
inline constexpr double kReferenceDateOffset = 978307200.0;

}  // namespace vuro
