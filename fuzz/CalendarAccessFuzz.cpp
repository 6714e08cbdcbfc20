// calendar-access.json: the user's leave to read the calendars, as the program finds it.
#include "FuzzSupport.h"
#include "notes/CalendarConsent.h"

using namespace vuro;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::privateHome();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text(data, size);
  fuzz::putFile(CalendarConsent::file(), text);
  // Leave is given only by a JSON object whose "granted" is true, read as every JSON text of
  // ours is read; anything else is "not asked". Reading never changes the file.
  auto parsed = json::parse(text);
  bool expected = false;
  if (size <= 4096 && parsed && parsed->is_object()) {
    auto granted = parsed->find("granted");
    expected = granted != parsed->end() && granted->is_boolean() && granted->get<bool>();
  }
  VURO_FUZZ_CHECK(CalendarConsent::given() == expected);
  VURO_FUZZ_CHECK(fuzz::fileText(CalendarConsent::file()) == text);
  // Giving leave writes a file that reads as given.
  if (size > 0 && data[0] == 0) {
    VURO_FUZZ_CHECK(CalendarConsent::give().ok());
    VURO_FUZZ_CHECK(CalendarConsent::given());
  }
  return 0;
}
