#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/async/Executor.h"
#include "platform/FileWatcher.h"

namespace vuro {

// A test tells it that the file changed; the change is posted like the real backend's.
class FakeFileWatcher final : public FileWatcher {
 public:
  explicit FakeFileWatcher(Executor& executor) : m_executor(executor) {}

  Result<void> watch(std::filesystem::path file, std::function<void()> onChange) override {
    stop();
    if (failNext) {
      auto message = std::move(*failNext);
      failNext.reset();
      return Failure::system(std::move(message));
    }
    watched = std::move(file);
    m_onChange = std::make_shared<std::function<void()>>(std::move(onChange));
    return {};
  }
  void stop() override {
    watched.reset();
    m_onChange.reset();
  }

  // What a change of the watched file would post; nothing while none is watched.
  void change() {
    if (!m_onChange) return;
    m_executor.post([weak = std::weak_ptr<std::function<void()>>(m_onChange)] {
      if (auto onChange = weak.lock()) (*onChange)();
    });
  }

  std::optional<std::filesystem::path> watched;
  std::optional<std::string> failNext;  // the next watch fails with this

 private:
  Executor& m_executor;
  std::shared_ptr<std::function<void()>> m_onChange;
};

}  // namespace vuro
