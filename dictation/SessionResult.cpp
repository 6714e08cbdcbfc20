#include "dictation/SessionResult.h"

#include <chrono>
#include <utility>

#include "core/Unicode.h"

namespace vuro {

std::optional<std::string> ResultContext::paste(std::string text) const {
  auto pasted = inserter.paste(std::move(text));
  if (pasted.ok()) return std::nullopt;
  return pasted.failure().description();
}

bool ResultContext::signedIn() const { return services.account().signedIn(); }

long long ResultContext::msSince(TimePoint start) const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(services.executor().now() - start).count();
}

std::string charCount(std::string_view text) { return std::to_string(unicode::graphemeCount(text)); }

}  // namespace vuro
