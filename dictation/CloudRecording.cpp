#include "dictation/CloudRecording.h"

#include "core/Files.h"
#include "core/Uuid.h"
#include "dictation/RecordingFolder.h"

namespace vuro {

CloudRecording::CloudRecording(Executor& executor, AudioEngine& engine, AacFileWriter::Factory openWriter,
                               std::filesystem::path folder)
    : m_engine(engine),
      m_openWriter(std::move(openWriter)),
      m_folder(folder.empty() ? RecordingFolder::location() : std::move(folder)),
      m_path(m_folder / ("vuro-" + Uuid::random().text() + ".m4a")),
      m_executor(executor),
      m_mic(engine),
      m_scope(executor) {}

CloudRecording::~CloudRecording() {
  if (m_started && !m_ended) cancel();
}

void CloudRecording::start(std::string microphone, std::function<void(float)> level) {
  if (m_started) return;
  m_started = true;
  m_scope.spawn(runSetup(std::move(microphone), std::move(level)));
}

Task<void> CloudRecording::runSetup(std::string microphone, std::function<void(float)> level) {
  if (m_ended) {
    m_setup.set(Result<void>{});
    co_return;
  }
  auto folder = RecordingFolder::ensure(m_folder);
  if (!folder) {
    m_setup.set(folder.failure());
    co_return;
  }
  auto file = m_openWriter(m_path);
  if (!file) {
    m_setup.set(file.failure());
    co_return;
  }
  {
    std::lock_guard lock(m_fileLock);
    m_file = std::move(file.value());
  }
  m_created = true;

  // On the audio thread; the microphone stops before this object goes.
  auto onBlock = [this, level](const AudioBlock& block, float value) {
    if (level) m_executor.post([level, value] { level(value); });
    write(block);
  };
  auto started = co_await m_mic.start(std::move(microphone), std::move(onBlock));
  m_setup.set(started);
}

void CloudRecording::write(const AudioBlock& block) {
  std::lock_guard lock(m_fileLock);
  if (!m_file) return;  // closed already: the block is dropped
  auto converted = m_resampler.convert(block);
  if (!converted) return;
  // A failed write loses this block only; the recording goes on.
  (void)m_file->write(converted->samples);
}

Result<void> CloudRecording::closeWriter() {
  std::unique_ptr<AacFileWriter> file;
  {
    std::lock_guard lock(m_fileLock);
    file = std::move(m_file);
  }
  if (!file) return {};
  return file->close();
}

Task<Result<void>> CloudRecording::setup() {
  if (!m_started) co_return Result<void>{};
  auto setupDone = m_setup.wait();
  co_return co_await setupDone;
}

Task<Result<std::filesystem::path>> CloudRecording::finish() {
  if (!m_started || m_ended) co_return Failure::system("The recording was not started");
  auto setupDone = m_setup.wait();
  auto setupResult = co_await setupDone;
  if (m_ended) co_return Failure::system("The recording was cancelled");
  m_ended = true;
  m_mic.stop();
  auto closed = closeWriter();
  if (!setupResult || !closed) {
    // A broken or partial file is of no use to anyone and holds the user's voice.
    if (m_created) discard(m_path);
    co_return setupResult ? closed.failure() : setupResult.failure();
  }
  co_return m_path;
}

void CloudRecording::cancel() {
  m_ended = true;
  m_mic.stop();
  (void)closeWriter();
  // Only a file this recording made: the name could, however unlikely, be someone else's.
  if (m_created) discard(m_path);
}

void CloudRecording::discard(const std::filesystem::path& file) {
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
}

std::size_t CloudRecording::sweepKept(const std::filesystem::path& folder, std::chrono::seconds age) {
  return files::sweep(folder, age, [](const std::string& name) {
    constexpr std::size_t kLength = 5 + 36 + 4;  // "vuro-" + the identifier + ".m4a"
    return name.size() == kLength && name.rfind("vuro-", 0) == 0 && name.compare(kLength - 4, 4, ".m4a") == 0 &&
           Uuid::parse(name.substr(5, 36)).has_value();
  });
}

}  // namespace vuro
