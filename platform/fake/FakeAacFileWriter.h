#pragma once
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/AacFileWriter.h"

namespace vuro {

// Writers that keep what they were given in memory and create their file empty, so a test
// sees both the samples and the file that a recording would leave. Copies share one record,
// which the factory keeps alive.
class FakeAacFileWriters {
 public:
  struct Written {
    std::filesystem::path file;
    std::vector<float> samples;
    bool closed = false;
  };

  // The next open fails with this.
  void failNextOpen(Failure failure);
  AacFileWriter::Factory factory();
  std::vector<Written> written() const;

 private:
  struct State {
    mutable std::mutex mutex;
    std::optional<Failure> openFailure;
    std::vector<Written> written;
  };
  class Writer;
  std::shared_ptr<State> m_state = std::make_shared<State>();
};

}  // namespace vuro
