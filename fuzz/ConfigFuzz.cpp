// config.json: decoded by itself and as the program loads it.
#include "core/Config.h"
#include "FuzzSupport.h"

using namespace vuro;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::privateHome();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text(data, size);
  auto decoded = Config::decodeText(text);
  if (decoded) {
    auto again = Config::decode(decoded->encode());
    VURO_FUZZ_CHECK(again.ok());
    VURO_FUZZ_CHECK(*again == *decoded);
    VURO_FUZZ_CHECK(!decoded->watchedKeys().empty());
    auto command = decoded->commandKey();
    VURO_FUZZ_CHECK(!command || *command != decoded->watchedKeys().front());
  }
  // load() agrees with decodeText and never rewrites a file it read.
  fuzz::putFile(Config::file(), text);
  auto loaded = Config::load();
  VURO_FUZZ_CHECK(loaded.ok() == decoded.ok());
  if (loaded) VURO_FUZZ_CHECK(*loaded == *decoded);
  VURO_FUZZ_CHECK(fuzz::fileText(Config::file()) == text);
  return 0;
}
