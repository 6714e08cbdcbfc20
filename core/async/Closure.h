#pragma once
#include <concepts>
#include <memory>
#include <type_traits>
#include <utility>

namespace vuro {

// A move-only `void()` callable, so posted work and worker jobs may own move-only state.
class Closure {
 public:
  Closure() noexcept = default;
  template <class F>
    requires(!std::same_as<std::remove_cvref_t<F>, Closure> && std::invocable<std::decay_t<F>&>)
  Closure(F&& f)  // NOLINT: implicit, so lambdas pass straight in
      : m_impl(std::make_unique<Impl<std::decay_t<F>>>(std::forward<F>(f))) {}
  Closure(Closure&&) noexcept = default;
  Closure& operator=(Closure&&) noexcept = default;
  Closure(const Closure&) = delete;
  Closure& operator=(const Closure&) = delete;
  ~Closure() = default;

  explicit operator bool() const noexcept { return m_impl != nullptr; }
  void operator()() { m_impl->call(); }

 private:
  struct Base {
    virtual ~Base() = default;
    virtual void call() = 0;
  };
  template <class F>
  struct Impl final : Base {
    template <class G>
    explicit Impl(G&& g) : fn(std::forward<G>(g)) {}
    void call() override { fn(); }
    F fn;
  };
  std::unique_ptr<Base> m_impl;
};

}  // namespace vuro
