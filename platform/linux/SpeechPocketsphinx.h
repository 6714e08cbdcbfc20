#pragma once
#include <filesystem>
#include <memory>

#include "platform/SpeechRecognizer.h"

namespace vuro {

// pocketsphinx with the US English model. A decoder is not thread-safe and costs a model
// load, so decoders are pooled: each recognition has one to itself, and one stays loaded
// between recognitions.
class SpeechPocketsphinx final : public SpeechRecognizer {
 public:
  // The folder holding "en-us/" (acoustic model), "en-us.lm.bin" and "cmudict-en-us.dict".
  explicit SpeechPocketsphinx(std::filesystem::path modelFolder = defaultModelFolder());
  ~SpeechPocketsphinx() override;

  static std::filesystem::path defaultModelFolder();

  std::optional<std::string> supportedLocale(const std::string& identifier) const override;
  bool hasModel(const std::string& locale) const override;
  Result<void> prepare(const std::string& locale) override;
  Result<std::unique_ptr<Stream>> open(const std::string& locale, const std::vector<std::string>& vocabulary,
                                       OnRecognized onRecognized) override;

 private:
  class Pool;
  class DecoderStream;
  std::shared_ptr<Pool> m_pool;  // shared with open streams, which hand their decoder back
};

}  // namespace vuro
