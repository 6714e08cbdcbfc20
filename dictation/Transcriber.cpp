#include "dictation/Transcriber.h"

#include <memory>

#include "core/Unicode.h"
#include "dictation/SentenceWriter.h"

namespace vuro {

Result<std::string> Transcriber::resolve(const SpeechRecognizer& speech, const std::string& localeIdentifier) {
  if (auto locale = speech.supportedLocale(localeIdentifier)) return *locale;
  return VuroError::unsupportedLocale(localeIdentifier);
}

Result<void> Transcriber::prepare(SpeechRecognizer& speech, const std::string& localeIdentifier,
                                  const std::vector<std::string>& vocabulary) {
  auto locale = resolve(speech, localeIdentifier);
  if (!locale) return locale.failure();
  if (!speech.hasModel(*locale)) return VuroError::noSpeechModel();
  (void)CasedWords::standard();  // read once here, so that no dictation waits for it
  if (vocabulary.empty()) return speech.prepare(*locale);
  // A recognition opened and dropped at once leaves the recognizer for this vocabulary loaded
  // (which loads the model), so the first dictation does not load it again.
  auto opened = speech.open(*locale, vocabulary, nullptr);
  if (!opened) return opened.failure();
  return {};
}

Result<std::string> Transcriber::transcribe(SpeechRecognizer& speech, AudioFileReader& files,
                                            const std::filesystem::path& file, const std::string& localeIdentifier,
                                            const std::vector<std::string>& vocabulary) {
  auto locale = resolve(speech, localeIdentifier);
  if (!locale) return locale.failure();
  // The recognizer opens with the first samples, so an unreadable file fails before a model load.
  std::unique_ptr<SpeechRecognizer::Stream> stream;
  auto read = files.read(file, [&](std::span<const float> samples) -> Result<void> {
    if (!stream) {
      auto opened = speech.open(*locale, vocabulary, nullptr);
      if (!opened) return opened.failure();
      stream = std::move(opened).value();
    }
    return stream->feed(samples);
  });
  if (!read) return read.failure();
  if (!stream) return std::string();
  auto results = stream->finish();
  if (!results) return results.failure();
  return SentenceWriter(vocabulary).write(*results);
}

Task<Result<void>> Transcriber::prepare(WorkerPool& pool, SpeechRecognizer& speech, std::string localeIdentifier,
                                        std::vector<std::string> vocabulary) {
  SpeechRecognizer* recognizer = &speech;
  auto job = onWorker(pool, [recognizer, id = std::move(localeIdentifier), words = std::move(vocabulary)] {
    return prepare(*recognizer, id, words);
  });
  co_return co_await job;
}

Task<Result<std::string>> Transcriber::transcribe(WorkerPool& pool, SpeechRecognizer& speech, AudioFileReader& files,
                                                  std::filesystem::path file, std::string localeIdentifier,
                                                  std::vector<std::string> vocabulary) {
  SpeechRecognizer* recognizer = &speech;
  AudioFileReader* reader = &files;
  auto job = onWorker(pool, [recognizer, reader, path = std::move(file), id = std::move(localeIdentifier),
                             words = std::move(vocabulary)] { return transcribe(*recognizer, *reader, path, id, words); });
  co_return co_await job;
}

std::string Transcriber::collect(const std::vector<std::string>& results) {
  std::string text;
  for (const auto& result : results) {
    for (auto& word : unicode::splitAtBlanks(result)) {
      if (!text.empty()) text += ' ';
      text += word;
    }
  }
  return text;
}

}  // namespace vuro
