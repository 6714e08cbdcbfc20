#pragma once
#include <string>
#include <variant>

#include "core/ServerError.h"
#include "core/VuroError.h"

namespace vuro {

// A failure that is neither ours nor the service's: a file, JSON or decoding error,
// carried with the text the user is shown.
struct SystemError {
  std::string description;
  bool operator==(const SystemError&) const = default;
};

// Every failure that crosses a layer or a thread: one of the three kinds, with its text.
class Failure {
 public:
  Failure(VuroError e) : m_value(std::move(e)) {}    // NOLINT: implicit by design
  Failure(ServerError e) : m_value(std::move(e)) {}  // NOLINT
  Failure(SystemError e) : m_value(std::move(e)) {}  // NOLINT
  static Failure system(std::string description) { return SystemError{std::move(description)}; }

  const VuroError* vuro() const { return std::get_if<VuroError>(&m_value); }
  const ServerError* server() const { return std::get_if<ServerError>(&m_value); }
  const SystemError* systemError() const { return std::get_if<SystemError>(&m_value); }

  std::string description() const {
    if (auto v = vuro()) return v->message();
    if (auto s = server()) return s->description();
    return std::get<SystemError>(m_value).description;
  }
  bool operator==(const Failure&) const = default;

 private:
  std::variant<VuroError, ServerError, SystemError> m_value;
};

}  // namespace vuro
