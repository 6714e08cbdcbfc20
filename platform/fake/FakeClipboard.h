#pragma once
#include <functional>
#include <optional>

#include "platform/Clipboard.h"

namespace vuro {

// An in-memory clipboard: what it holds, its change count, and scripted failures.
class FakeClipboard final : public Clipboard {
 public:
  // Every write fails with this while it is set.
  std::optional<Failure> writeFailure;
  // Called at each read and write, as the real clipboard would take its time.
  std::function<void()> onRead, onWrite;

  ClipboardContent read() override {
    ++reads;
    if (onRead) onRead();
    return content;
  }
  Result<void> write(ClipboardContent next) override {
    if (onWrite) onWrite();
    if (writeFailure) return *writeFailure;
    content = std::move(next);
    ++m_count;
    return {};
  }
  void clear() override {
    content = {};
    ++m_count;
  }
  std::uint64_t changeCount() const override { return m_count; }

  // Another application (or the user) copies.
  void copiedElsewhere(ClipboardContent next) {
    content = std::move(next);
    ++m_count;
  }

  ClipboardContent content;
  int reads = 0;

 private:
  std::uint64_t m_count = 0;
};

}  // namespace vuro
