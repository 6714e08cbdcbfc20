#pragma once
#include <memory>

#include "core/async/Executor.h"
#include "platform/FileWatcher.h"

namespace vuro {

// inotify on the file's folder, read on a thread of its own that posts to the executor.
class FileWatcherInotify final : public FileWatcher {
 public:
  explicit FileWatcherInotify(Executor& executor);
  ~FileWatcherInotify() override;

  Result<void> watch(std::filesystem::path file, std::function<void()> onChange) override;
  void stop() override;

 private:
  struct Watch;

  Executor& m_executor;
  std::shared_ptr<int> m_generation = std::make_shared<int>(0);
  std::unique_ptr<Watch> m_watch;
};

}  // namespace vuro
