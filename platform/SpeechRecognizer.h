#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/Result.h"

namespace vuro {

// On-device speech to text. The model of a locale is loaded once and kept for the process,
// so a dictation never waits for a load after the launch prepared it. Thread-safe.
class SpeechRecognizer {
 public:
  static constexpr int sampleRate = 16000;

  // One word as the recognizer spells it, timed in seconds from the start of the stream.
  struct Word {
    std::string text;
    double start = 0;
    double end = 0;
    bool operator==(const Word&) const = default;
  };
  // What was heard of one stretch of speech, timed in seconds from the start of the stream.
  // Provisional results may change; a final one is what finish() will return for that stretch.
  // `words` are those of `text` with their times, or empty when the recognizer has none.
  struct Recognized {
    // Built like an aggregate, words last and optional ({"go", 0, 1, true}).
    Recognized(std::string text_ = {}, double start_ = 0, double end_ = 0, bool isFinal_ = false,
               std::vector<Word> words_ = {})
        : text(std::move(text_)), start(start_), end(end_), isFinal(isFinal_), words(std::move(words_)) {}
    std::string text;
    double start = 0;
    double end = 0;
    bool isFinal = false;
    std::vector<Word> words;
    bool operator==(const Recognized&) const = default;
  };
  // Called on the feeding thread while the audio comes in (live transcripts).
  using OnRecognized = std::function<void(const Recognized&)>;

  // One recognition, fed in order from one thread at a time. Results come utterance by
  // utterance while samples arrive, so little is left to do when the audio ends.
  class Stream {
   public:
    virtual ~Stream() = default;
    // 16 kHz mono samples in [-1, 1].
    virtual Result<void> feed(std::span<const float> samples) = 0;
    // Ends the audio; every final result in order of speech. Nothing may be fed afterwards.
    virtual Result<std::vector<Recognized>> finish() = 0;
  };

  virtual ~SpeechRecognizer() = default;
  // The locale the recognizer treats as equivalent to the identifier ("en-US"), or none.
  virtual std::optional<std::string> supportedLocale(const std::string& identifier) const = 0;
  // Whether the model of a supported locale is installed.
  virtual bool hasModel(const std::string& locale) const = 0;
  // Loads the model of a supported locale and keeps it; cheap once loaded. Blocking.
  virtual Result<void> prepare(const std::string& locale) = 0;
  // A new recognition that knows the vocabulary's words (the user's entries, as written);
  // loads the model if needed. Blocking. An entry the recognizer cannot use is left out, never
  // an error. `onRecognized` (may be empty) hears provisional and final results as they come.
  virtual Result<std::unique_ptr<Stream>> open(const std::string& locale, const std::vector<std::string>& vocabulary,
                                               OnRecognized onRecognized) = 0;
};

}  // namespace vuro
