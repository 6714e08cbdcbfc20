// The focused field's strings as an application hands them over (any bytes, any positions,
// any count), read into a snapshot, and the text put into such a field: the spacing and the
// white space kept at a rewritten selection's edges.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>

#include "FuzzSupport.h"
#include "core/Unicode.h"
#include "dictation/FocusContext.h"
#include "dictation/Inserter.h"
#include "platform/Accessibility.h"

using namespace vuro;

namespace {

std::optional<std::string> maybeText(FuzzedDataProvider& in, std::size_t most) {
  if (!in.ConsumeBool()) return std::nullopt;
  return in.ConsumeRandomLengthString(most);
}

// A field that answers whatever the input says, and remembers what it was asked.
class Field final : public FocusReader {
 public:
  explicit Field(FuzzedDataProvider& in) : m_in(in) {}
  std::optional<FrontApp> application() override {
    if (!m_in.ConsumeBool()) return std::nullopt;
    FrontApp app;
    app.name = m_in.ConsumeRandomLengthString(64);
    app.id = m_in.ConsumeRandomLengthString(64);
    return app;
  }
  std::optional<std::string> windowTitle() override { return maybeText(m_in, 128); }
  bool findFocus() override { return m_in.ConsumeBool(); }
  std::optional<std::string> role() override { return maybeText(m_in, 32); }
  bool isPassword() override {
    m_password = m_in.ConsumeBool();
    return m_password;
  }
  std::vector<std::string> labels() override {
    std::vector<std::string> out(m_in.ConsumeIntegralInRange(0, 3));
    for (auto& l : out) l = m_in.ConsumeRandomLengthString(32);
    return out;
  }
  std::optional<TextSpan> selection() override {
    if (!m_in.ConsumeBool()) return std::nullopt;
    return TextSpan{m_in.ConsumeIntegral<int>(), m_in.ConsumeIntegral<int>()};
  }
  std::optional<int> characterCount() override {
    if (!m_in.ConsumeBool()) return std::nullopt;
    m_count = m_in.ConsumeIntegral<int>();
    return m_count;
  }
  std::optional<std::string> text(int start, int end) override {
    // Never asked outside the field, nor backwards.
    VURO_FUZZ_CHECK(0 <= start && start <= end && end <= std::max(m_count, 0));
    VURO_FUZZ_CHECK(!m_password);
    asked.push_back(end - start);
    return maybeText(m_in, 64);
  }

  std::vector<int> asked;

 private:
  FuzzedDataProvider& m_in;
  bool m_password = false;
  int m_count = 0;
};

bool hasControls(std::string_view text) { return unicode::withoutControls(text) != text; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const int limit = in.ConsumeBool() ? FocusContext::kDictationSelectionLimit : FocusContext::kCommandSelectionLimit;
  Field field(in);
  auto context = FocusContext::read(field, limit);
  if (context) {
    VURO_FUZZ_CHECK(unicode::isValidUtf8(context->appName) && !hasControls(context->appName));
    VURO_FUZZ_CHECK(unicode::isValidUtf8(context->bundleID) && !hasControls(context->bundleID));
    if (context->isSecure) VURO_FUZZ_CHECK(!context->textBefore && !context->selectedText && !context->textAfter && !context->label);
    if (context->label) VURO_FUZZ_CHECK(!unicode::isBlankText(*context->label));
    // At most the windows it may read around the selection.
    VURO_FUZZ_CHECK(field.asked.size() <= 3);
    for (int length : field.asked)
      VURO_FUZZ_CHECK(length <= std::max({FocusContext::kTextBefore, FocusContext::kTextAfter, limit}));
    VURO_FUZZ_CHECK(context->fields().isSecure == context->isSecure);
  }

  // The text around a paste: a space at most on either side, the text itself untouched.
  const std::string text = in.ConsumeRandomLengthString(64);
  const auto before = maybeText(in, 32), after = maybeText(in, 32);
  const std::string spaced = Inserter::spaced(text, before, after);
  const std::size_t at = spaced.find(text);
  VURO_FUZZ_CHECK(at != std::string::npos && at <= 1);
  VURO_FUZZ_CHECK(spaced.size() - text.size() <= 2);
  VURO_FUZZ_CHECK(spaced.substr(0, at) == std::string(at, ' '));
  VURO_FUZZ_CHECK(spaced.substr(at + text.size()).find_first_not_of(' ') == std::string::npos);
  if (text.empty()) VURO_FUZZ_CHECK(spaced.empty());

  // A rewritten selection keeps the old one's leading and trailing white space, nothing else.
  const std::string old = in.ConsumeRandomLengthString(64), replacement = in.ConsumeRemainingBytesAsString();
  const std::string kept = Inserter::keepingEdges(old, replacement);
  VURO_FUZZ_CHECK(kept.size() >= replacement.size() && kept.size() <= old.size() + replacement.size());
  // kept = a blank start of old + the replacement + a blank end of old, the two not overlapping.
  bool split = false;
  for (std::size_t lead = 0; lead + replacement.size() <= kept.size() && !split; ++lead) {
    const std::size_t tail = kept.size() - lead - replacement.size();
    split = lead + tail <= old.size() && kept.compare(lead, replacement.size(), replacement) == 0 &&
            old.compare(0, lead, kept, 0, lead) == 0 &&
            old.compare(old.size() - tail, tail, kept, lead + replacement.size(), tail) == 0 &&
            unicode::isBlankText(kept.substr(0, lead)) && unicode::isBlankText(kept.substr(lead + replacement.size()));
  }
  VURO_FUZZ_CHECK(split);
  return 0;
}
