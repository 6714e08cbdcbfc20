#include "platform/fake/FakeSpeechRecognizer.h"

#include "core/Unicode.h"

namespace vuro {

class FakeSpeechRecognizer::FakeStream final : public SpeechRecognizer::Stream {
 public:
  FakeStream(std::shared_ptr<State> state, std::size_t index, OnRecognized onRecognized)
      : m_state(std::move(state)), m_index(index), m_onRecognized(std::move(onRecognized)) {}
  ~FakeStream() override {
    std::lock_guard lock(m_state->mutex);
    m_state->opened[m_index].closed = true;
  }

  Result<void> feed(std::span<const float> samples) override {
    std::function<void()> hook;
    {
      std::lock_guard lock(m_state->mutex);
      hook = m_state->onFeed;
    }
    if (hook) hook();
    std::lock_guard lock(m_state->mutex);
    if (m_state->opened[m_index].finished) return Failure::system("fed after finish");
    if (m_state->script.feedFailure) return *m_state->script.feedFailure;
    m_state->opened[m_index].samples += samples.size();
    return {};
  }

  Result<std::vector<Recognized>> finish() override {
    std::vector<std::string> texts;
    {
      std::lock_guard lock(m_state->mutex);
      if (m_state->opened[m_index].finished) return Failure::system("finished twice");
      m_state->opened[m_index].finished = true;
      if (m_state->script.finishFailure) return *m_state->script.finishFailure;
      texts = m_state->script.results;
    }
    std::vector<Recognized> results;
    for (std::size_t i = 0; i < texts.size(); ++i) results.push_back(timed(texts[i], static_cast<double>(i)));
    if (m_onRecognized) {
      for (const auto& r : results) m_onRecognized(r);
    }
    return results;
  }

 private:
  // The words share the result's second evenly, with no pause between them.
  static Recognized timed(const std::string& text, double start) {
    Recognized r{text, start, start + 1, true, {}};
    auto words = unicode::splitAtBlanks(text);
    double step = words.empty() ? 0 : 1.0 / static_cast<double>(words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
      r.words.push_back({words[i], start + step * static_cast<double>(i), start + step * static_cast<double>(i + 1)});
    }
    return r;
  }

  std::shared_ptr<State> m_state;
  std::size_t m_index;
  OnRecognized m_onRecognized;
};

FakeSpeechRecognizer::FakeSpeechRecognizer() : FakeSpeechRecognizer(Script{}) {}

FakeSpeechRecognizer::FakeSpeechRecognizer(Script script) : m_state(std::make_shared<State>()) {
  m_state->script = std::move(script);
}

void FakeSpeechRecognizer::setScript(Script script) {
  std::lock_guard lock(m_state->mutex);
  m_state->script = std::move(script);
}

int FakeSpeechRecognizer::prepareCount() const {
  std::lock_guard lock(m_state->mutex);
  return m_state->prepares;
}

std::vector<FakeSpeechRecognizer::Opened> FakeSpeechRecognizer::opened() const {
  std::lock_guard lock(m_state->mutex);
  return m_state->opened;
}

void FakeSpeechRecognizer::onFeed(std::function<void()> hook) {
  std::lock_guard lock(m_state->mutex);
  m_state->onFeed = std::move(hook);
}

void FakeSpeechRecognizer::onOpen(std::function<void()> hook) {
  std::lock_guard lock(m_state->mutex);
  m_state->onOpen = std::move(hook);
}

std::optional<std::string> FakeSpeechRecognizer::supportedLocale(const std::string& identifier) const {
  std::lock_guard lock(m_state->mutex);
  if (m_state->script.locales.count(identifier)) return identifier;
  return std::nullopt;
}

bool FakeSpeechRecognizer::hasModel(const std::string& locale) const {
  std::lock_guard lock(m_state->mutex);
  return m_state->script.modelInstalled && m_state->script.locales.count(locale);
}

Result<void> FakeSpeechRecognizer::prepare(const std::string& /*locale*/) {
  std::lock_guard lock(m_state->mutex);
  ++m_state->prepares;
  if (m_state->script.prepareFailure) return *m_state->script.prepareFailure;
  return {};
}

Result<std::unique_ptr<SpeechRecognizer::Stream>> FakeSpeechRecognizer::open(
    const std::string& locale, const std::vector<std::string>& vocabulary, OnRecognized onRecognized) {
  std::function<void()> hook;
  {
    std::lock_guard lock(m_state->mutex);
    hook = m_state->onOpen;
  }
  if (hook) hook();
  std::lock_guard lock(m_state->mutex);
  if (m_state->script.openFailure) return *m_state->script.openFailure;
  m_state->opened.push_back(Opened{locale, vocabulary});
  return std::unique_ptr<Stream>(std::make_unique<FakeStream>(m_state, m_state->opened.size() - 1,
                                                                std::move(onRecognized)));
}

}  // namespace vuro
