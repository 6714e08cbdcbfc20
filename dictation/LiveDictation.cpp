#include "dictation/LiveDictation.h"

#include <deque>
#include <mutex>

#include "dictation/Resampler.h"
#include "dictation/Transcriber.h"

namespace vuro {

// The setup's outcome, awaited by session control and by finish or cancel (main thread only).
struct LiveDictation::SetupState {
  std::optional<Result<void>> outcome;
  std::vector<Resumer> waiters;

  void complete(Result<void> result) {
    outcome.emplace(std::move(result));
    for (auto& w : std::exchange(waiters, {})) w.post();
  }

  // Holds a plain pointer: g++ 12 copies temporary awaiters bitwise, so no owning members.
  struct Awaiter {
    SetupState* state;
    bool await_ready() const noexcept { return state->outcome.has_value(); }
    template <detail::HasTaskContext P>
    void await_suspend(std::coroutine_handle<P> handle) {
      state->waiters.emplace_back(handle);
    }
    Result<void> await_resume() { return *state->outcome; }
  };
};

// The unbounded stream from the microphone to the recognizer. Blocks wait here until the
// recognizer is open and are fed in order by one drain job at a time on the worker pool.
struct LiveDictation::Pipeline {
  explicit Pipeline(WorkerPool& workers) : pool(workers) {}

  WorkerPool& pool;
  std::mutex mutex;
  std::deque<std::vector<float>> blocks;
  std::unique_ptr<SpeechRecognizer::Stream> stream;
  bool draining = false;
  bool closed = false;
  bool cancelled = false;
  bool done = false;
  std::optional<Failure> failure;  // the first error of a feed; finish reports it
  std::optional<Result<std::vector<std::string>>> outcome;
  std::vector<Resumer> waiters;

  // Any of these on the main thread; the drain runs on a worker.
  void push(std::vector<float> samples, const std::shared_ptr<Pipeline>& self) {
    std::lock_guard lock(mutex);
    if (closed || cancelled) return;
    blocks.push_back(std::move(samples));
    kick(self);
  }
  void attach(std::unique_ptr<SpeechRecognizer::Stream> opened, const std::shared_ptr<Pipeline>& self) {
    std::lock_guard lock(mutex);
    if (cancelled) return;
    stream = std::move(opened);
    kick(self);
  }
  void close(const std::shared_ptr<Pipeline>& self) {
    std::lock_guard lock(mutex);
    closed = true;
    kick(self);
  }
  void cancel() {
    std::lock_guard lock(mutex);
    cancelled = true;
    blocks.clear();
    if (!draining) stream.reset();
  }

  void kick(const std::shared_ptr<Pipeline>& self) {
    if (draining || !stream || cancelled || done) return;
    if (blocks.empty() && !closed) return;
    draining = true;
    if (!pool.submit([self] { self->drain(); })) {
      draining = false;
      finishWith(Failure::system("On-device speech recognition stopped"));
    }
  }

  void drain() {
    std::unique_lock lock(mutex);
    while (!cancelled) {
      if (!blocks.empty()) {
        auto block = std::move(blocks.front());
        blocks.pop_front();
        if (failure) continue;  // after an error the rest of the audio is dropped
        lock.unlock();
        auto fed = stream->feed(block);
        lock.lock();
        if (!fed) failure = fed.failure();
        continue;
      }
      if (closed) {
        lock.unlock();
        auto results = stream->finish();
        lock.lock();
        finishWith(failure ? Result<std::vector<std::string>>(*failure) : std::move(results));
        break;
      }
      break;
    }
    draining = false;
    if (cancelled) stream.reset();
  }

  // Under the lock.
  void finishWith(Result<std::vector<std::string>> result) {
    outcome.emplace(std::move(result));
    done = true;
    for (auto& w : std::exchange(waiters, {})) w.post();
  }

  struct Awaiter {
    Pipeline* pipeline;
    bool await_ready() const noexcept { return false; }
    template <detail::HasTaskContext P>
    bool await_suspend(std::coroutine_handle<P> handle) {
      std::lock_guard lock(pipeline->mutex);
      if (pipeline->done) return false;
      pipeline->waiters.emplace_back(handle);
      return true;
    }
    Result<std::vector<std::string>> await_resume() {
      std::lock_guard lock(pipeline->mutex);
      return *pipeline->outcome;
    }
  };
};

LiveDictation::LiveDictation(Executor& executor, WorkerPool& pool, AudioEngine& engine, SpeechRecognizer& speech)
    : m_pool(pool),
      m_speech(speech),
      m_mic(engine),
      m_setup(std::make_shared<SetupState>()),
      m_pipeline(std::make_shared<Pipeline>(pool)),
      m_scope(executor) {}

LiveDictation::~LiveDictation() { m_pipeline->cancel(); }

void LiveDictation::start(std::string localeIdentifier, std::vector<std::string> vocabulary, std::string microphone,
                          LevelHandler level) {
  m_started = true;
  m_scope.spawn(runSetup(std::move(localeIdentifier), std::move(vocabulary), std::move(microphone), std::move(level)));
}

Task<void> LiveDictation::runSetup(std::string localeIdentifier, std::vector<std::string> vocabulary,
                                   std::string microphone, LevelHandler level) {
  auto locale = Transcriber::resolve(m_speech, localeIdentifier);
  if (!locale) co_return m_setup->complete(locale.failure());
  // A dictation never loads a model that is not installed; the launch prepares it.
  if (!m_speech.hasModel(*locale)) co_return m_setup->complete(VuroError::noSpeechModel());

  auto pipeline = m_pipeline;
  auto resampler = std::make_shared<Resampler>(AudioFormat{SpeechRecognizer::sampleRate, 1});
  auto onBlock = [pipeline, resampler, level](const AudioBlock& block, float blockLevel) {
    if (level) level(blockLevel);
    if (auto converted = resampler->convert(block)) pipeline->push(std::move(converted->samples), pipeline);
  };
  auto started = co_await m_mic.start(std::move(microphone), std::move(onBlock));
  if (!started) co_return m_setup->complete(started.failure());

  // Blocks captured meanwhile wait in the pipeline and are recognized in order.
  SpeechRecognizer* speech = &m_speech;
  // A named awaitable: g++ 12 relocates a temporary one bitwise, breaking the strings it holds.
  auto opening = onWorker(m_pool, [speech, target = *locale, words = std::move(vocabulary)] {
    return speech->open(target, words, nullptr);
  });
  auto opened = co_await opening;
  if (!opened) co_return m_setup->complete(opened.failure());
  m_pipeline->attach(std::move(opened).value(), m_pipeline);
  m_setup->complete(Result<void>{});
}

Task<Result<void>> LiveDictation::setup() {
  if (!m_started) co_return Result<void>{};
  co_return co_await SetupState::Awaiter{m_setup.get()};
}

Task<Result<std::string>> LiveDictation::finish() {
  if (!m_started) co_return std::string();
  auto setup = co_await SetupState::Awaiter{m_setup.get()};
  m_mic.stop();
  m_pipeline->close(m_pipeline);
  if (!setup) co_return setup.failure();
  auto results = co_await Pipeline::Awaiter{m_pipeline.get()};
  if (!results) co_return results.failure();
  co_return Transcriber::collect(*results);
}

void LiveDictation::cancel() { m_scope.spawn(runCancel()); }

Task<void> LiveDictation::runCancel() {
  if (m_started) (void)co_await SetupState::Awaiter{m_setup.get()};
  m_mic.stop();
  m_pipeline->cancel();
}

}  // namespace vuro
