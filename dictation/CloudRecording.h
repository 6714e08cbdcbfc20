#pragma once
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/Result.h"
#include "core/async/Executor.h"
#include "core/async/Task.h"
#include "core/async/TaskScope.h"
#include "dictation/AudioInput.h"
#include "core/async/Completion.h"
#include "dictation/Resampler.h"
#include "platform/AacFileWriter.h"
#include "platform/AudioEngine.h"

namespace vuro {

// One dictation or voice command recorded from the microphone into a small AAC file
// ("vuro-<UUID>.m4a", 16 kHz mono) for the service. Used once: start, then finish or cancel.
// The file lives in the private recording folder, readable by its owner only. Blocks are
// converted and encoded on the engine's audio thread; only their levels come to the main.
class CloudRecording {
 public:
  // The folder defaults to RecordingFolder::location().
  CloudRecording(Executor& executor, AudioEngine& engine, AacFileWriter::Factory openWriter,
                 std::filesystem::path folder = {});
  // An unfinished recording is stopped and its file deleted.
  ~CloudRecording();
  CloudRecording(const CloudRecording&) = delete;
  CloudRecording& operator=(const CloudRecording&) = delete;

  // Returns at once; the setup (open the file, start the microphone) runs as a task. `level`
  // receives the 0 to 1 level of every microphone block.
  void start(std::string microphone, std::function<void(float)> level);
  // Ends when the microphone records, or with the setup's error; at once without a start.
  Task<Result<void>> setup();
  // Waits for the setup, stops the microphone and closes the file; the caller then owns it.
  // A failed finish deletes the file and gives the error.
  Task<Result<std::filesystem::path>> finish();
  // Returns at once: the microphone stops and the file is deleted.
  void cancel();

  const std::filesystem::path& path() const { return m_path; }
  AudioInput& mic() { return m_mic; }

  // Deletes a recording; a file already gone is fine.
  static void discard(const std::filesystem::path& file);
  // Deletes the recordings in the folder older than `age`: at start, those an earlier run kept
  // for a retry and lost with its end. A recording being made is younger. How many went.
  static std::size_t sweepKept(const std::filesystem::path& folder, std::chrono::seconds age = std::chrono::seconds(60));

 private:
  Task<void> runSetup(std::string microphone, std::function<void(float)> level);
  void write(const AudioBlock& block);
  Result<void> closeWriter();

  AudioEngine& m_engine;
  AacFileWriter::Factory m_openWriter;
  std::filesystem::path m_folder;
  std::filesystem::path m_path;
  Executor& m_executor;
  AudioInput m_mic;
  std::mutex m_fileLock;  // the audio thread writes, the main thread closes
  std::unique_ptr<AacFileWriter> m_file;
  Resampler m_resampler{AudioFormat{AacFileWriter::kSampleRate, 1}};
  bool m_started = false;
  bool m_created = false;  // the file exists because this recording made it
  bool m_ended = false;  // finished or cancelled; the setup stops short when it sees this
  Completion<Result<void>> m_setup;
  TaskScope m_scope;
};

}  // namespace vuro
