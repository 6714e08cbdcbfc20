// history.jsonl: each line judged alone; an append keeps every earlier entry readable.
#include <cmath>

#include "core/HistoryStore.h"
#include "FuzzSupport.h"

using namespace vuro;

namespace {

bool same(const Dictation& a, const Dictation& b) {
  return a.id == b.id && a.date == b.date && a.kind == b.kind && a.appName == b.appName && a.raw == b.raw &&
         a.text == b.text && a.seconds == b.seconds;
}

bool keep(const std::filesystem::path&) { return true; }

// A store that reads its file when asked (load()) or, like this one, when made.
template <class Store>
void loaded(Store& store) {
  if constexpr (requires { store.load(); }) store.load();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::privateHome();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text(data, size);
  const auto file = fuzz::privateHome() / "history.jsonl";
  fuzz::putFile(file, text);
  HistoryStore store(file, &keep);
  loaded(store);
  std::vector<Dictation> before = store.entries();
  for (const auto& entry : before) {
    auto back = Dictation::fromJson(entry.toJson());
    VURO_FUZZ_CHECK(back.ok());
    VURO_FUZZ_CHECK(same(*back, entry));
    VURO_FUZZ_CHECK(std::isfinite(entry.seconds) && std::isfinite(entry.date.secondsSinceReference));
    VURO_FUZZ_CHECK(entry.words() >= 0);
  }
  Dictation added;
  added.text = "one more";
  store.append(added);
  VURO_FUZZ_CHECK(store.entries().size() == before.size() + 1);
  // Read afresh, the file holds the new entry first and every earlier one after it.
  HistoryStore reread(file, &keep);
  loaded(reread);
  VURO_FUZZ_CHECK(reread.entries().size() == before.size() + 1);
  VURO_FUZZ_CHECK(same(reread.entries().front(), added));
  for (std::size_t i = 0; i < before.size(); ++i) VURO_FUZZ_CHECK(same(reread.entries()[i + 1], before[i]));
  // The file only grew: nothing it held is lost.
  VURO_FUZZ_CHECK(fuzz::fileText(file).starts_with(text));
  return 0;
}
