#pragma once
#include <cassert>
#include <optional>
#include <utility>
#include <variant>

#include "core/Failure.h"

namespace vuro {

// A value or a Failure; errors cross threads as values (no std::expected in g++ 12).
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : m_v(std::in_place_index<0>, std::move(value)) {}        // NOLINT
  Result(Failure failure) : m_v(std::in_place_index<1>, std::move(failure)) {}  // NOLINT
  Result(VuroError e) : Result(Failure(std::move(e))) {}                    // NOLINT
  Result(ServerError e) : Result(Failure(std::move(e))) {}                  // NOLINT
  Result(SystemError e) : Result(Failure(std::move(e))) {}                  // NOLINT

  bool ok() const { return m_v.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { assert(ok()); return std::get<0>(m_v); }
  const T& value() const& { assert(ok()); return std::get<0>(m_v); }
  T&& value() && { assert(ok()); return std::get<0>(std::move(m_v)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  const Failure& failure() const { assert(!ok()); return std::get<1>(m_v); }

 private:
  std::variant<T, Failure> m_v;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : m_failure(std::move(failure)) {}  // NOLINT
  Result(VuroError e) : Result(Failure(std::move(e))) {}      // NOLINT
  Result(ServerError e) : Result(Failure(std::move(e))) {}    // NOLINT
  Result(SystemError e) : Result(Failure(std::move(e))) {}    // NOLINT

  bool ok() const { return !m_failure.has_value(); }
  explicit operator bool() const { return ok(); }
  const Failure& failure() const { assert(!ok()); return *m_failure; }

 private:
  std::optional<Failure> m_failure;
};

}  // namespace vuro
