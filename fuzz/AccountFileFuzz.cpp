// account.json: decoded, written back and read again.
#include "core/AccountFile.h"
#include "FuzzSupport.h"

using namespace vuro;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::privateHome();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text(data, size);
  auto decoded = AccountFile::decode(text);
  fuzz::putFile(AccountFile::file(), text);
  auto read = AccountFile::read();
  VURO_FUZZ_CHECK(read.has_value() == decoded.has_value());
  if (!decoded) return 0;
  VURO_FUZZ_CHECK(*read == *decoded);
  VURO_FUZZ_CHECK(decoded->write().ok());
  auto back = AccountFile::read();
  VURO_FUZZ_CHECK(back.has_value());
  VURO_FUZZ_CHECK(*back == *decoded);
  return 0;
}
