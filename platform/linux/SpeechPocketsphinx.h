#pragma once
#include <filesystem>
#include <memory>

#include "platform/SpeechRecognizer.h"

namespace vuro {

// pocketsphinx with the US English model. A decoder is not thread-safe and costs a model
// load, so decoders are pooled: each recognition has one to itself, and up to two (a note's
// two sides) stay loaded between recognitions. A decoder knows one vocabulary for good (its
// words are in its dictionary and language model), so the pool keeps those of the vocabulary
// last asked for and lets the others go.
class SpeechPocketsphinx final : public SpeechRecognizer {
 public:
  // Continuous speech is cut into utterances of at most this many seconds, so a long stretch
  // without a pause still gives final results as it goes (a meeting's transcript keeps coming).
  static constexpr double kLongestUtterance = 20.0;

  // The folder holding "en-us/" (acoustic model), "en-us.lm.bin" and "cmudict-en-us.dict".
  explicit SpeechPocketsphinx(std::filesystem::path modelFolder = defaultModelFolder(),
                              double longestUtterance = kLongestUtterance);
  ~SpeechPocketsphinx() override;

  static std::filesystem::path defaultModelFolder();
  // How many decoders were loaded so far: a vocabulary met again reuses its decoder.
  std::size_t loadCount() const;

  std::optional<std::string> supportedLocale(const std::string& identifier) const override;
  bool hasModel(const std::string& locale) const override;
  Result<void> prepare(const std::string& locale) override;
  Result<std::unique_ptr<Stream>> open(const std::string& locale, const std::vector<std::string>& vocabulary,
                                       OnRecognized onRecognized) override;

 private:
  class Pool;
  class DecoderStream;
  std::shared_ptr<Pool> m_pool;  // shared with open streams, which hand their decoder back
  std::size_t m_longestBlocks;
};

}  // namespace vuro
