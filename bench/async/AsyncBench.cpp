// Prints each measure next to a plain reference doing the same work in the same run, and the ratio.
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <queue>
#include <tuple>
#include <vector>

#include "core/Signal.h"
#include "core/async/ManualExecutor.h"
#include "tests/support/RunTask.h"
#include "core/async/Task.h"

namespace {

using namespace vuro;

volatile long long g_sink = 0;

template <class F>
double seconds(F&& f) {
  auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void report(const char* what, int n, double ours, double reference) {
  std::printf("%-34s %10.1f ns/op  reference %8.1f ns/op  ratio %5.2f\n", what, ours * 1e9 / n, reference * 1e9 / n,
              ours / reference);
}

Task<int> instant(int v) { co_return v; }

Task<long long> awaitMany(int n) {
  long long total = 0;
  for (int i = 0; i < n; ++i) total += co_await instant(i);
  co_return total;
}

__attribute__((noinline)) int plainCall(int v) { return v; }

}  // namespace

int main() {
  constexpr int kPosts = 1'000'000;
  {
    ManualExecutor executor;
    double ours = seconds([&] {
      for (int i = 0; i < kPosts; ++i) executor.post([i] { g_sink = g_sink + i; });
      executor.runUntilIdle();
    });
    std::deque<std::function<void()>> queue;
    std::mutex mutex;
    double reference = seconds([&] {
      for (int i = 0; i < kPosts; ++i) {
        std::lock_guard lock(mutex);
        queue.emplace_back([i] { g_sink = g_sink + i; });
      }
      for (;;) {
        std::function<void()> fn;
        {
          std::lock_guard lock(mutex);
          if (queue.empty()) break;
          fn = std::move(queue.front());
          queue.pop_front();
        }
        fn();
      }
    });
    report("post + run (locked function deque)", kPosts, ours, reference);
  }
  {
    ManualExecutor executor;
    constexpr int kTimers = 200'000;
    double ours = seconds([&] {
      std::vector<TimerHandle> timers;
      timers.reserve(kTimers);
      for (int i = 0; i < kTimers; ++i) {
        timers.push_back(executor.postAfter(std::chrono::microseconds(i % 1000), [i] { g_sink = g_sink + i; }));
      }
      executor.advanceBy(std::chrono::milliseconds(1));
    });
    double reference = seconds([&] {
      using Entry = std::tuple<long, int, std::function<void()>>;
      auto later = [](const Entry& a, const Entry& b) {
        return std::tie(std::get<0>(a), std::get<1>(a)) > std::tie(std::get<0>(b), std::get<1>(b));
      };
      std::priority_queue<Entry, std::vector<Entry>, decltype(later)> heap(later);
      for (int i = 0; i < kTimers; ++i) heap.emplace(i % 1000, i, [i] { g_sink = g_sink + i; });
      while (!heap.empty()) {
        std::get<2>(heap.top())();
        heap.pop();
      }
    });
    report("timer arm + fire (function heap)", kTimers, ours, reference);
  }
  {
    ManualExecutor executor;
    constexpr int kAwaits = 1'000'000;
    double ours = seconds([&] { g_sink = g_sink + *runTask(executor, awaitMany(kAwaits)); });
    double reference = seconds([&] {
      long long total = 0;
      for (int i = 0; i < kAwaits; ++i) total += plainCall(i);
      g_sink = g_sink + total;
    });
    report("co_await instant Task (call)", kAwaits, ours, reference);
  }
  {
    constexpr int kEmits = 1'000'000;
    Signal<int> signal;
    std::vector<Subscription> subs;
    std::vector<std::function<void(int)>> plain;
    for (int s = 0; s < 8; ++s) {
      subs.push_back(signal.connect([](int v) { g_sink = g_sink + v; }));
      plain.emplace_back([](int v) { g_sink = g_sink + v; });
    }
    double ours = seconds([&] {
      for (int i = 0; i < kEmits; ++i) signal.emit(i);
    });
    double reference = seconds([&] {
      for (int i = 0; i < kEmits; ++i)
        for (auto& f : plain) f(i);
    });
    report("emit to 8 slots (function vector)", kEmits, ours, reference);
  }
  return 0;
}
