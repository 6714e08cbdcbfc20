#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "platform/SpeechRecognizer.h"

namespace vuro {

// In-memory recognizer: scripted answers, and a record of what it was asked and fed.
// Its streams may be fed from any thread.
class FakeSpeechRecognizer final : public SpeechRecognizer {
 public:
  struct Script {
    std::set<std::string> locales{"en-US"};  // identifiers taken as they stand
    bool modelInstalled = true;
    std::optional<Failure> prepareFailure;
    std::optional<Failure> openFailure;
    std::optional<Failure> feedFailure;
    std::optional<Failure> finishFailure;
    std::vector<std::string> results;  // what every stream's finish answers, one second each
  };
  struct Opened {
    std::string locale;
    std::vector<std::string> vocabulary;
    std::size_t samples = 0;  // fed so far
    bool finished = false;
    bool closed = false;  // the stream is gone
  };

  FakeSpeechRecognizer();
  explicit FakeSpeechRecognizer(Script script);

  void setScript(Script script);
  int prepareCount() const;
  std::vector<Opened> opened() const;
  // Runs inside every feed, on the feeding thread (to hold a feed up or watch its thread).
  void onFeed(std::function<void()> hook);
  // Runs inside every open, on the opening thread, before it answers.
  void onOpen(std::function<void()> hook);

  std::optional<std::string> supportedLocale(const std::string& identifier) const override;
  bool hasModel(const std::string& locale) const override;
  Result<void> prepare(const std::string& locale) override;
  // Every scripted result reaches `onRecognized` as a final one, one second each, at finish,
  // its words spread evenly over its second.
  Result<std::unique_ptr<Stream>> open(const std::string& locale, const std::vector<std::string>& vocabulary,
                                       OnRecognized onRecognized) override;

 private:
  struct State {
    mutable std::mutex mutex;
    Script script;
    int prepares = 0;
    std::vector<Opened> opened;
    std::function<void()> onFeed;
    std::function<void()> onOpen;
  };
  class FakeStream;
  std::shared_ptr<State> m_state;
};

}  // namespace vuro
