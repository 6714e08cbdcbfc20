// Today's meetings from a calendar of 5,000 events (200 of them repeating), read from a
// private evolution-data-server (run.sh starts it). Prints, per read and as the median of the
// reads, libecal's instance generation next to our own work on top of it: reading each
// instance into an event (on the calendar thread) and turning the events into the sorted,
// de-duplicated meetings (on a worker); and what the main thread spent.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/async/ManualExecutor.h"
#include "core/async/WorkerPool.h"
#include "notes/CalendarSource.h"
#include "platform/linux/CalendarEds.h"
#include "tests/platform/calendar/EdsSeeder.h"

using namespace vuro;
using Steady = std::chrono::steady_clock;

namespace {

constexpr int kSingle = 4800;
constexpr int kRepeating = 200;
constexpr int kReads = 10;

std::string utcDay(std::time_t t) {
  std::tm parts{};
  gmtime_r(&t, &parts);
  char text[16];
  std::strftime(text, sizeof text, "%Y%m%d", &parts);
  return text;
}

std::string calendarText(std::time_t now) {
  std::mt19937 random(20261219);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  auto two = [](int n) { return (n < 10 ? "0" : "") + std::to_string(n); };
  std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Vuro bench//EN\r\n";
  auto attendees = [&](int n) {
    std::string lines;
    for (int i = 0; i < n; ++i) {
      lines += "ATTENDEE;CN=Person " + std::to_string(i) + ";PARTSTAT=ACCEPTED:mailto:p" + std::to_string(i) +
               "@example.com\r\n";
    }
    return lines;
  };
  const std::string description =
      "DESCRIPTION:Agenda: the quarter's numbers\\, the hiring plan and the road map. Notes at "
      "https://example.com/docs/plan and the call at https://acme.zoom.us/j/9876543210?pwd=abc\r\n";
  for (int i = 0; i < kSingle; ++i) {
    std::string day = utcDay(now + static_cast<std::time_t>(pick(-180, 180)) * 86400);
    int hour = pick(6, 18);
    text += "BEGIN:VEVENT\r\nUID:single-" + std::to_string(i) + "\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:" + day + "T" +
            two(hour) + "0000Z\r\nDTEND:" + day + "T" + two(hour) + "3000Z\r\nSUMMARY:Meeting " + std::to_string(i) +
            "\r\nLOCATION:Room " + std::to_string(i % 40) + "\r\n" + description + attendees(pick(0, 6)) +
            "END:VEVENT\r\n";
  }
  const char* zones[] = {"Europe/Berlin", "America/New_York", "Asia/Tokyo", "UTC"};
  const char* rules[] = {"FREQ=DAILY", "FREQ=WEEKLY", "FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR", "FREQ=MONTHLY"};
  for (int i = 0; i < kRepeating; ++i) {
    std::string first = utcDay(now - static_cast<std::time_t>(pick(30, 400)) * 86400);
    std::string zone = zones[i % 4];
    std::string hour = two(pick(7, 17));
    std::string uid = "series-" + std::to_string(i);
    text += "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;TZID=" + zone + ":" + first + "T" +
            hour + "0000\r\nDTEND;TZID=" + zone + ":" + first + "T" + hour + "4500\r\nRRULE:" + rules[i % 4] +
            "\r\nSUMMARY:Series " + std::to_string(i) + "\r\n" + description + attendees(4);
    // Every tenth series skips yesterday and moves the day before.
    if (i % 10 == 0) text += "EXDATE;TZID=" + zone + ":" + utcDay(now - 86400) + "T" + hour + "0000\r\n";
    text += "END:VEVENT\r\n";
    if (i % 10 == 5) {
      std::string moved = utcDay(now - 2 * 86400);
      text += "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20260101T000000Z\r\nRECURRENCE-ID;TZID=" + zone + ":" + moved +
              "T" + hour + "0000\r\nDTSTART;TZID=" + zone + ":" + moved + "T" + two(pick(18, 20)) +
              "0000\r\nDTEND;TZID=" + zone + ":" + moved + "T2130000\r\nSUMMARY:Series " + std::to_string(i) +
              " (moved)\r\nEND:VEVENT\r\n";
    }
  }
  return text + "END:VCALENDAR\r\n";
}

// The main executor, timing every closure it runs.
class TimedExecutor final : public Executor {
 public:
  void post(Closure fn) override {
    manual.post([this, fn = std::move(fn)]() mutable {
      auto start = Steady::now();
      fn();
      busy += Steady::now() - start;
    });
  }
  TimerHandle postAfter(Duration delay, Closure fn) override { return manual.postAfter(delay, std::move(fn)); }
  TimePoint now() const override { return manual.now(); }

  ManualExecutor manual;
  Steady::duration busy{};
};

double ms(std::int64_t nanos) { return static_cast<double>(nanos) / 1e6; }
double ms(Steady::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  std::time_t now = std::time(nullptr);
  {
    testing::notes::EdsSeeder seeder;
    if (!seeder.problem().empty()) {
      std::fprintf(stderr, "calendar service: %s (run bench/calendar/run.sh)\n", seeder.problem().c_str());
      return 1;
    }
    seeder.clear();
    auto seeding = Steady::now();
    seeder.add("work", calendarText(now));
    if (!seeder.problem().empty()) {
      std::fprintf(stderr, "seeding: %s\n", seeder.problem().c_str());
      return 1;
    }
    std::printf("seeded %d events (%d repeating) in %.0f ms\n", kSingle + kRepeating, kRepeating,
                ms(Steady::now() - seeding));
  }

  TimedExecutor executor;
  WorkerPool workers(1);
  CalendarEds calendar(executor);
  // Today in UTC, the zone run.sh gives the process.
  std::time_t dayStart = now - now % 86400;
  Date from{static_cast<double>(dayStart) - kReferenceDateOffset};
  Date to{from.secondsSinceReference + 86400};

  std::vector<double> libecal, reading, converting, mainThread, ratios;
  std::size_t instances = 0, meetings = 0;
  for (int i = 0; i <= kReads; ++i) {
    std::optional<Result<std::vector<CalendarEvent>>> answer;
    executor.busy = {};
    calendar.events(from, to, [&](Result<std::vector<CalendarEvent>> result) { answer = std::move(result); });
    while (!answer) {
      if (executor.manual.runUntilIdle() == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (!answer->ok()) {
      std::fprintf(stderr, "read failed: %s\n", answer->failure().description().c_str());
      return 1;
    }
    // The conversion runs where CalendarSource runs it: on a worker thread.
    std::vector<Meeting> made;
    Steady::duration conversion{};
    std::thread worker([&] {
      auto start = Steady::now();
      made = CalendarSource::meetingsOf(answer->value());
      conversion = Steady::now() - start;
    });
    worker.join();
    if (i == 0) continue;  // the first read opens the calendar
    const auto& timing = calendar.timing();
    double generation = ms(timing.generateNanos.load() - timing.ownNanos.load());
    double own = ms(timing.ownNanos.load());
    libecal.push_back(generation);
    reading.push_back(own);
    converting.push_back(ms(conversion));
    mainThread.push_back(ms(executor.busy));
    ratios.push_back((own + ms(conversion)) / generation);
    instances = static_cast<std::size_t>(timing.instances.load());
    meetings = made.size();
    std::printf("read %2d: libecal %.2f ms, ours %.3f ms reading + %.3f ms converting (%.1f %%), main thread %.3f ms\n",
                i, generation, own, ms(conversion), 100 * ratios.back(), ms(executor.busy));
  }
  std::printf("\n%zu instances today, %zu meetings\n", instances, meetings);
  std::printf("median of %d reads: libecal instance generation %.2f ms; our work %.3f ms (%.3f reading on the "
              "calendar thread + %.3f converting on a worker) = %.1f %% of libecal's; main thread %.3f ms\n",
              kReads, median(libecal), median(reading) + median(converting), median(reading), median(converting),
              100 * median(ratios), median(mainThread));
  std::printf("calendar work on the main thread: %s\n", calendar.timing().onMainThread ? "yes" : "none");
  return 0;
}
