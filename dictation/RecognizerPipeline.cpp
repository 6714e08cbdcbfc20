#include "dictation/RecognizerPipeline.h"

#include <coroutine>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

#include "core/async/OnWorker.h"
#include "core/async/Resumer.h"
#include "core/async/TaskContext.h"

namespace vuro {

struct RecognizerPipeline::State {
  explicit State(WorkerPool& workers) : pool(workers) {}

  WorkerPool& pool;
  std::mutex mutex;
  std::deque<std::vector<float>> blocks;
  std::unique_ptr<SpeechRecognizer::Stream> stream;
  bool draining = false;
  bool closed = false;
  bool cancelled = false;
  bool done = false;
  std::optional<Failure> failure;  // the first error of a feed; the results report it
  std::optional<Result<std::vector<SpeechRecognizer::Recognized>>> outcome;
  std::vector<Resumer> waiters;

  // Any of these on the main thread; the drain runs on a worker.
  void push(std::vector<float> samples, const std::shared_ptr<State>& self) {
    std::lock_guard lock(mutex);
    if (closed || cancelled) return;
    blocks.push_back(std::move(samples));
    kick(self);
  }
  void attach(std::unique_ptr<SpeechRecognizer::Stream> opened, const std::shared_ptr<State>& self) {
    std::lock_guard lock(mutex);
    if (cancelled) return;
    stream = std::move(opened);
    kick(self);
  }
  void close(const std::shared_ptr<State>& self) {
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

  void kick(const std::shared_ptr<State>& self) {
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
        finishWith(failure ? Result<std::vector<SpeechRecognizer::Recognized>>(*failure) : std::move(results));
        break;
      }
      break;
    }
    draining = false;
    if (cancelled) stream.reset();
  }

  // Under the lock.
  void finishWith(Result<std::vector<SpeechRecognizer::Recognized>> result) {
    outcome.emplace(std::move(result));
    done = true;
    for (auto& w : std::exchange(waiters, {})) w.post();
  }

  // Holds a plain pointer: a copy made bitwise (the co_await rule in Task.h) owns nothing twice.
  struct Awaiter {
    State* state;
    bool await_ready() const noexcept { return false; }
    // Always resumes through the executor, also when the outcome is in already: the results
    // the recognizer heard while finishing were posted before it, so the owner has them all
    // by the time its wait returns.
    template <detail::HasTaskContext P>
    bool await_suspend(std::coroutine_handle<P> handle) {
      std::lock_guard lock(state->mutex);
      if (state->done) {
        Resumer(handle).post();
        return true;
      }
      state->waiters.emplace_back(handle);
      return true;
    }
    Result<std::vector<SpeechRecognizer::Recognized>> await_resume() {
      std::lock_guard lock(state->mutex);
      return *state->outcome;
    }
  };
};

RecognizerPipeline::RecognizerPipeline(Executor& executor, WorkerPool& workers, SpeechRecognizer& speech)
    : m_executor(executor),
      m_workers(workers),
      m_speech(speech),
      m_state(std::make_shared<State>(workers)) {}

RecognizerPipeline::~RecognizerPipeline() { cancel(); }

Task<Result<void>> RecognizerPipeline::open(std::string locale, std::vector<std::string> vocabulary,
                                            OnRecognized onRecognized) {
  SpeechRecognizer::OnRecognized heard;
  if (onRecognized) {
    // The recognizer calls on the feeding thread; the owner hears it on its own.
    heard = [executor = &m_executor, listening = m_listening.token(),
             handler = std::move(onRecognized)](const SpeechRecognizer::Recognized& result) {
      executor->post([listening, handler, result] {
        if (listening) handler(result);
      });
    };
  }
  SpeechRecognizer* speech = &m_speech;
  auto job = [speech, target = std::move(locale), words = std::move(vocabulary), heard = std::move(heard)] {
    return speech->open(target, words, heard);
  };
  auto opening = onWorker(m_workers, std::move(job));
  auto opened = co_await opening;
  if (!opened) co_return opened.failure();
  m_state->attach(std::move(opened).value(), m_state);
  co_return Result<void>{};
}

void RecognizerPipeline::push(std::vector<float> samples) { m_state->push(std::move(samples), m_state); }

void RecognizerPipeline::close() { m_state->close(m_state); }

Task<Result<std::vector<SpeechRecognizer::Recognized>>> RecognizerPipeline::results() {
  auto finished = State::Awaiter{m_state.get()};
  co_return co_await finished;
}

void RecognizerPipeline::cancel() {
  m_listening.revoke();
  m_state->cancel();
}

}  // namespace vuro
