#include "notes/RecognizerLane.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace vuro {

// Whether results still count, and whether the recognizer is inside one of its calls.
struct RecognizerLane::Gate {
  std::mutex mutex;
  bool open = true;
  std::atomic<int> inside{0};

  // Held while a result is passed on, so none is under way once close() returns.
  void pass(const SpeechRecognizer::OnRecognized& handler, const SpeechRecognizer::Recognized& result) {
    std::lock_guard lock(mutex);
    if (open) handler(result);
  }
  void close() {
    std::lock_guard lock(mutex);
    open = false;
  }
};

namespace {

struct Inside {
  explicit Inside(std::atomic<int>& count) : m_count(count) { ++m_count; }
  ~Inside() { --m_count; }
  Inside(const Inside&) = delete;
  Inside& operator=(const Inside&) = delete;
  std::atomic<int>& m_count;
};

class GatedStream final : public SpeechRecognizer::Stream {
 public:
  GatedStream(std::shared_ptr<RecognizerLane::Gate> gate, std::unique_ptr<Stream> inner)
      : m_gate(std::move(gate)), m_inner(std::move(inner)) {}
  Result<void> feed(std::span<const float> samples) override {
    Inside inside(m_gate->inside);
    return m_inner->feed(samples);
  }
  Result<std::vector<SpeechRecognizer::Recognized>> finish() override {
    Inside inside(m_gate->inside);
    return m_inner->finish();
  }

 private:
  std::shared_ptr<RecognizerLane::Gate> m_gate;
  std::unique_ptr<Stream> m_inner;
};

// The threads of lanes let go while their recognizer was stuck, with what their jobs may still
// use: once out of the call they wait for good, and the process ends them at exit. Never
// freed, so nothing joins them.
struct LetGo {
  std::unique_ptr<SpeechRecognizer> speech;
  std::unique_ptr<WorkerPool> thread;
};
std::mutex g_letGoMutex;
std::vector<LetGo>* g_letGo = new std::vector<LetGo>;

}  // namespace

// The recognizer as the pipeline sees it: the same, with every stream and result behind the gate.
class RecognizerLane::GuardedSpeech final : public SpeechRecognizer {
 public:
  GuardedSpeech(SpeechRecognizer& inner, std::shared_ptr<Gate> gate) : m_inner(inner), m_gate(std::move(gate)) {}

  std::optional<std::string> supportedLocale(const std::string& identifier) const override {
    return m_inner.supportedLocale(identifier);
  }
  bool hasModel(const std::string& locale) const override { return m_inner.hasModel(locale); }
  Result<void> prepare(const std::string& locale) override { return m_inner.prepare(locale); }
  Result<std::unique_ptr<Stream>> open(const std::string& locale, const std::vector<std::string>& vocabulary,
                                       OnRecognized onRecognized) override {
    OnRecognized gated;
    if (onRecognized) {
      gated = [gate = m_gate, handler = std::move(onRecognized)](const Recognized& result) {
        gate->pass(handler, result);
      };
    }
    Result<std::unique_ptr<Stream>> opened = [&]() -> Result<std::unique_ptr<Stream>> {
      Inside inside(m_gate->inside);
      return m_inner.open(locale, vocabulary, std::move(gated));
    }();
    if (!opened) return opened.failure();
    return std::unique_ptr<Stream>(std::make_unique<GatedStream>(m_gate, std::move(opened).value()));
  }

 private:
  SpeechRecognizer& m_inner;
  std::shared_ptr<Gate> m_gate;
};

RecognizerLane::RecognizerLane(Executor& executor, SpeechRecognizer& speech, std::string name)
    : m_gate(std::make_shared<Gate>()),
      m_speech(std::make_unique<GuardedSpeech>(speech, m_gate)),
      m_thread(std::make_unique<WorkerPool>(1, std::move(name))),
      m_pipeline(std::make_unique<RecognizerPipeline>(executor, *m_thread, *m_speech)) {}

RecognizerLane::~RecognizerLane() {
  m_pipeline.reset();
  m_gate->close();
  if (m_gate->inside.load() == 0) return;  // the members join the thread: its job ends soon
  std::lock_guard lock(g_letGoMutex);
  g_letGo->push_back(LetGo{std::move(m_speech), std::move(m_thread)});
}

void RecognizerLane::abandon() {
  m_pipeline->cancel();
  m_gate->close();
}

}  // namespace vuro
