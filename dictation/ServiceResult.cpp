#include "dictation/ServiceResult.h"

#include <utility>

#include "core/Log.h"
#include "core/ServerError.h"
#include "core/Unicode.h"
#include "core/async/OnWorker.h"
#include "dictation/CloudRecording.h"
#include "dictation/Transcriber.h"

namespace vuro {
namespace {

constexpr const char* kKeptForRetry = " The recording is kept: Retry Last Dictation in the menu.";

}  // namespace

Task<void> ServiceResult::send(std::filesystem::path audio, SessionFocus field, Config config, TimePoint start) {
  SessionEnd& end = m_context.end;
  if (field.secure) {
    // Never uploaded: recognized on this computer, kept nowhere.
    auto hearing = Transcriber::transcribe(m_context.services.workers(), *m_context.platform.speech,
                                           *m_context.platform.audioFiles, audio, config.locale, config.vocabulary);
    Result<std::string> heard = co_await std::move(hearing);
    if (!heard.ok()) {
      end.fail(heard.failure());
      CloudRecording::discard(audio);
      co_return;
    }
    const std::string& text = heard.value();
    bool blank = unicode::isBlankText(text);
    std::optional<std::string> note;
    if (!blank) note = m_context.paste(Inserter::spaced(text, field.before(), field.after()));
    Log::write("dictation how=secure chars=" + charCount(text) + ">" + charCount(text) +
               " total_ms=" + std::to_string(m_context.msSince(start)) + " app=" + field.appID());
    end.close(blank ? std::optional<std::string>("Nothing to insert") : note);
    CloudRecording::discard(audio);
    co_return;
  }

  auto job = [clients = m_context.services.clients(), audio, context = field.fields(), vocabulary = config.vocabulary] {
    return clients.make().dictation(audio, context, vocabulary);
  };
  auto asking = onWorker(m_context.services.workers(), std::move(job));
  Result<ServerClient::Dictated> answer = co_await asking;
  if (answer.ok()) {
    CloudRecording::discard(audio);
    const auto& dictated = answer.value();
    end.keepLast(dictated.raw, dictated.text);
    bool blank = unicode::isBlankText(dictated.text);
    std::optional<std::string> note;
    if (!blank) {
      note = m_context.paste(Inserter::spaced(dictated.text, field.before(), field.after()));
      if (config.keepHistory) end.addHistory("dictation", field, dictated.raw, dictated.text, start);
    }
    Log::write("dictation how=cloud chars=" + charCount(dictated.raw) + ">" + charCount(dictated.text) +
               " total_ms=" + std::to_string(m_context.msSince(start)) + " app=" + field.appID());
    end.close(blank ? std::optional<std::string>("Nothing to insert") : note);
    co_return;
  }

  const Failure& failure = answer.failure();
  const ServerError* server = failure.server();
  bool passing =
      server && (server->kind == ServerError::Case::offline || server->kind == ServerError::Case::other ||
                 (server->kind == ServerError::Case::upstream && unicode::isBlankText(server->raw.value_or(""))));
  if (passing) {
    end.keepForRetry(audio);
    Log::write("dictation kept for retry total_ms=" + std::to_string(m_context.msSince(start)));
    end.close(failure.description() + kKeptForRetry);
    co_return;
  }
  if (server && server->kind == ServerError::Case::upstream) {
    CloudRecording::discard(audio);
    const std::string raw = *server->raw;
    std::string note = "Typed as heard. " + server->message;
    end.keepLast(raw, raw);
    if (auto problem = m_context.paste(Inserter::spaced(raw, field.before(), field.after()))) note = *problem;
    if (config.keepHistory) end.addHistory("dictation", field, raw, raw, start);
    Log::write("dictation how=cloud-raw chars=" + charCount(raw) + ">" + charCount(raw) +
               " total_ms=" + std::to_string(m_context.msSince(start)) + " app=" + field.appID() + " note=1");
    end.close(note);
    co_return;
  }
  CloudRecording::discard(audio);
  end.noticeAccount(failure);
  end.close(failure.description());
}

}  // namespace vuro
