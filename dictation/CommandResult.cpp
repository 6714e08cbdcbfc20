#include "dictation/CommandResult.h"

#include <utility>

#include "core/Log.h"
#include "core/Unicode.h"
#include "core/VuroError.h"
#include "core/async/OnWorker.h"
#include "dictation/CloudRecording.h"
#include "dictation/Rewrite.h"

namespace vuro {

Task<void> CommandResult::rewrite(SessionFocus field, std::filesystem::path audio, Config config, TimePoint start) {
  SessionEnd& end = m_context.end;
  auto selection = Rewrite::selection(field.context);
  if (!selection.ok()) {
    end.close(selection.failure().description());
    CloudRecording::discard(audio);
    co_return;
  }
  const std::string selected = selection.value();
  TimePoint asked = m_context.services.executor().now();
  std::optional<FocusFields> context = config.useAppContext ? field.fields() : std::nullopt;
  auto job = [clients = m_context.services.clients(), selected, audio, context, vocabulary = config.vocabulary] {
    return clients.make().command(selected, std::nullopt, audio, context, vocabulary);
  };
  auto asking = onWorker(m_context.services.workers(), std::move(job));
  Result<ServerClient::Commanded> answer = co_await asking;
  if (!answer.ok()) {
    end.noticeAccount(answer.failure());
    Log::write("command error app=" + field.appID());
    end.close("Selection left as it was. " + answer.failure().description());
    CloudRecording::discard(audio);
    co_return;
  }
  long long serverMs = m_context.msSince(asked);
  const ServerClient::Commanded commanded = answer.value();
  end.keepLast(commanded.instruction, commanded.text);
  auto line = [&](const char* result) {
    Log::write("command chars=" + charCount(selected) + ">" + charCount(commanded.text) +
               " instruction_chars=" + charCount(commanded.instruction) + " server_ms=" + std::to_string(serverMs) +
               " total_ms=" + std::to_string(m_context.msSince(start)) + " app=" + field.appID() + " result=" + result);
  };
  if (commanded.unchanged || unicode::isBlankText(commanded.text)) {
    line("unchanged");
    end.close("Selection left as it was: no change to make");
    CloudRecording::discard(audio);
    co_return;
  }
  auto capturing = FocusContext::capture(*m_context.platform.accessibility, FocusContext::kCommandSelectionLimit);
  std::optional<FocusContext> fresh = co_await std::move(capturing);
  bool inPlace = fresh && fresh->bundleID == field.context->bundleID && fresh->selectedText &&
                 unicode::canonicallyEqual(*fresh->selectedText, selected);
  if (inPlace) {
    std::optional<std::string> note = m_context.paste(Inserter::keepingEdges(selected, commanded.text));
    line("replaced");
    if (config.keepHistory) end.addHistory("command", field, commanded.instruction, commanded.text, start);
    end.close(note);
  } else {
    line("moved");
    end.close(VuroError::selectionChanged().message());
  }
  CloudRecording::discard(audio);
}

}  // namespace vuro
