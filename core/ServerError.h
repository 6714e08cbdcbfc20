#pragma once
#include <optional>
#include <string>

namespace vuro {

// A failure reported by (or on the way to) the Vuro service, in the user's words.
struct ServerError {
  enum class Case { signedOut, upstream, expired, upgradeRequired, other, offline };

  Case kind = Case::other;
  std::string message;             // empty for offline
  std::optional<std::string> raw;  // only for upstream

  static ServerError offline() { return {Case::offline, {}, std::nullopt}; }
  std::string description() const {
    return kind == Case::offline ? "Vuro could not reach its server. Check the internet connection."
                                 : message;
  }
  bool operator==(const ServerError&) const = default;
};

}  // namespace vuro
