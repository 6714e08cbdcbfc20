#include "dictation/OnDeviceResult.h"

#include <chrono>
#include <utility>

#include "core/Log.h"
#include "core/Unicode.h"
#include "core/async/OnWorker.h"
#include "dictation/LiveDictation.h"

namespace vuro {
namespace {

std::string micros(Duration d) {
  return std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(d).count());
}

}  // namespace

Task<void> OnDeviceResult::finish(std::shared_ptr<LiveDictation> live, Config config, FocusTask focus,
                                  TimePoint start) {
  Executor& executor = m_context.services.executor();
  auto finishing = live->finish();
  Result<std::string> heard = co_await std::move(finishing);
  if (!heard.ok()) {
    m_context.end.fail(heard.failure());
    co_return;
  }
  TimePoint heardAt = executor.now();
  const std::string text = heard.value();
  AudioStats stats = live->mic().stats();
  if (unicode::isBlankText(text)) {
    Log::write("dictation empty mac speech_ms=" + std::to_string(m_context.msSince(start)) + " " + stats.summary());
    m_context.end.close(stats.silenceMessage());
    co_return;
  }
  auto waiting = focus->wait();
  SessionFocus field = co_await waiting;
  TimePoint focusedAt = executor.now();

  std::string insert = text;
  std::optional<std::string> note;
  if (config.cleanup && !field.secure && m_context.signedIn()) {
    auto job = [clients = m_context.services.clients(), text, context = field.fields(),
                vocabulary = config.vocabulary] { return clients.make().cleanup(text, context, vocabulary); };
    auto asking = onWorker(m_context.services.workers(), std::move(job));
    Result<std::string> cleaned = co_await asking;
    if (cleaned.ok()) {
      insert = cleaned.value();
    } else {
      m_context.end.noticeAccount(cleaned.failure());
      note = "Typed as heard. " + cleaned.failure().description();
    }
  } else if (config.cleanup && !field.secure && !m_toldToSignIn) {
    m_toldToSignIn = true;
    note = "Typed as heard. Sign in to Vuro in Settings to clean up what you dictate.";
  }
  Log::write("recorded " + stats.summary());
  // What was said into a password field is kept nowhere.
  if (!field.secure) m_context.end.keepLast(text, insert);
  bool blank = unicode::isBlankText(insert);
  if (!blank) {
    if (auto problem = m_context.paste(Inserter::spaced(insert, field.before(), field.after()))) note = problem;
    if (config.keepHistory && !field.secure) m_context.end.addHistory("dictation", field, text, insert, start);
  }
  Log::write("dictation how=mac chars=" + charCount(text) + ">" + charCount(insert) + " total_ms=" +
             std::to_string(m_context.msSince(start)) + " app=" + field.appID() + (note ? " note=1" : ""));
  // Where the time from the release to the paste went, for the benchmark.
  if (!blank) {
    const Inserter::Steps& steps = m_context.inserter.lastSteps();
    Log::write("paste parts finish_us=" + micros(heardAt - start) + " snapshot_us=" + micros(focusedAt - heardAt) +
               " save_us=" + micros(steps.save) + " take_us=" + micros(steps.take) + " keys_us=" + micros(steps.keys));
  }
  m_context.end.close(blank ? std::optional<std::string>("Nothing to insert") : note);
}

}  // namespace vuro
