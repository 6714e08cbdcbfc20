#pragma once
#include <memory>
#include <string>

namespace vuro::testing::notes {

// Writes events straight into the private calendar service of the fixture, through libecal
// itself rather than the code under test.
class EdsSeeder {
 public:
  EdsSeeder();
  ~EdsSeeder();
  EdsSeeder(const EdsSeeder&) = delete;
  EdsSeeder& operator=(const EdsSeeder&) = delete;

  // Empties both calendars.
  void clear();
  // Stores a whole VCALENDAR (masters, overrides) into "system-calendar" or "work".
  void add(const std::string& calendar, const std::string& vcalendar);
  // Empty when everything worked; else what failed.
  const std::string& problem() const { return m_problem; }

  struct Impl;

 private:
  std::unique_ptr<Impl> m_impl;
  std::string m_problem;
};

}  // namespace vuro::testing::notes
