#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/Result.h"
#include "core/Services.h"
#include "dictation/Inserter.h"
#include "dictation/SessionFocus.h"
#include "platform/Platform.h"

namespace vuro {

// What a result path reports back to the session it ends.
class SessionEnd {
 public:
  virtual ~SessionEnd() = default;
  // Logs the error, ends the session and shows it.
  virtual void fail(const Failure& error) = 0;
  // Back to idle, showing the message (or hiding the panel).
  virtual void close(std::optional<std::string> message) = 0;
  // What Copy Last Dictation copies.
  virtual void keepLast(std::string raw, std::string text) = 0;
  virtual void addHistory(std::string kind, const SessionFocus& focus, std::string raw, std::string text,
                          TimePoint start) = 0;
  // A signed-out answer has the account read again.
  virtual void noticeAccount(const Failure& error) = 0;
  // The recording stays for Retry Last Dictation (one at a time).
  virtual void keepForRetry(const std::filesystem::path& audio) = 0;
};

// What the three result paths share: the backends, the services and the session's end.
struct ResultContext {
  Platform& platform;
  Services& services;
  Inserter& inserter;
  SessionEnd& end;

  // The text pasted; a paste that could not be done gives the note to show.
  std::optional<std::string> paste(std::string text) const;
  bool signedIn() const;
  long long msSince(TimePoint start) const;
};

// The length the log lines give: user-perceived characters.
std::string charCount(std::string_view text);

}  // namespace vuro
