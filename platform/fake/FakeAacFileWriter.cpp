#include "platform/fake/FakeAacFileWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace vuro {

class FakeAacFileWriters::Writer final : public AacFileWriter {
 public:
  Writer(std::shared_ptr<State> state, std::size_t index) : m_state(std::move(state)), m_index(index) {}

  Result<void> write(std::span<const float> samples) override {
    std::lock_guard lock(m_state->mutex);
    auto& w = m_state->written[m_index];
    if (!w.closed) w.samples.insert(w.samples.end(), samples.begin(), samples.end());
    return {};
  }
  Result<void> close() override {
    std::lock_guard lock(m_state->mutex);
    m_state->written[m_index].closed = true;
    return {};
  }

 private:
  std::shared_ptr<State> m_state;
  std::size_t m_index;
};

void FakeAacFileWriters::failNextOpen(Failure failure) {
  std::lock_guard lock(m_state->mutex);
  m_state->openFailure = std::move(failure);
}

AacFileWriter::Factory FakeAacFileWriters::factory() {
  return [state = m_state](const std::filesystem::path& file) -> Result<std::unique_ptr<AacFileWriter>> {
    std::lock_guard lock(state->mutex);
    if (state->openFailure) return *std::exchange(state->openFailure, std::nullopt);
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return Failure::system("The recording could not be created: " + std::string(std::strerror(errno)));
    ::close(fd);
    state->written.push_back(Written{file, {}, false});
    return std::unique_ptr<AacFileWriter>(new Writer(state, state->written.size() - 1));
  };
}

std::vector<FakeAacFileWriters::Written> FakeAacFileWriters::written() const {
  std::lock_guard lock(m_state->mutex);
  return m_state->written;
}

}  // namespace vuro
