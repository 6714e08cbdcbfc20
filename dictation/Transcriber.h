#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "core/Result.h"
#include "core/async/Async.h"
#include "platform/AudioFileReader.h"
#include "platform/SpeechRecognizer.h"

namespace vuro {

// The on-device recognizer's shared operations. Each one blocks (model loads, file decoding,
// recognition): callers run them on a worker. The recognizer keeps a prepared model for the
// process, so only the first use after launch pays for loading it.
class Transcriber {
 public:
  // The locale the recognizer supports as equivalent, or VuroError::unsupportedLocale.
  static Result<std::string> resolve(const SpeechRecognizer& speech, const std::string& localeIdentifier);
  // Loads the locale's model and keeps it loaded; with the vocabulary, so that the first
  // dictation that uses it finds a recognizer ready for it.
  static Result<void> prepare(SpeechRecognizer& speech, const std::string& localeIdentifier,
                              const std::vector<std::string>& vocabulary = {});
  // The recognized text of a whole audio file, written as sentences (possibly empty).
  static Result<std::string> transcribe(SpeechRecognizer& speech, AudioFileReader& files,
                                        const std::filesystem::path& file, const std::string& localeIdentifier,
                                        const std::vector<std::string>& vocabulary);
  // The same two on a worker, resuming on the caller's executor. The recognizer and the reader
  // must outlive the task.
  static Task<Result<void>> prepare(WorkerPool& pool, SpeechRecognizer& speech, std::string localeIdentifier,
                                    std::vector<std::string> vocabulary = {});
  static Task<Result<std::string>> transcribe(WorkerPool& pool, SpeechRecognizer& speech, AudioFileReader& files,
                                              std::filesystem::path file, std::string localeIdentifier,
                                              std::vector<std::string> vocabulary);
  // The results joined by single spaces, every run of white space made one space, trimmed.
  static std::string collect(const std::vector<std::string>& results);
};

}  // namespace vuro
