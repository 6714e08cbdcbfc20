#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Json.h"
#include "core/Note.h"

namespace vuro {

// The read-only notes server for MCP clients: JSON-RPC 2.0, one JSON text per line on
// standard input and output. It keeps no state between messages.
class MCPServer {
 public:
  MCPServer() = delete;

  // A tool's refusal; its message becomes the tool's result text with "isError" true.
  struct Refusal {
    std::string message;
  };

  // Serves standard input until it ends, then exits the process with status 0.
  [[noreturn]] static void run();
  // The loop of run() on given descriptors; returns at end of input.
  static void serve(int input, int output);

  // The longest line the server reads; a longer one is answered with a parse error and skipped.
  static constexpr std::size_t kMaxLineBytes = 4u << 20;
  // The most messages one batch may hold; a longer batch is refused whole.
  static constexpr std::size_t kMaxBatch = 100;

  // The reply to one input line: an error, a reply, an array of replies, or nothing.
  static std::optional<Json> replyTo(std::string_view line);
  // The same, each reply handed over as soon as it is made: `member` tells a reply to one
  // message of a batch, which together make the batch's array.
  static void replyTo(std::string_view line, const std::function<void(const Json& reply, bool member)>& reply);
  static std::optional<Json> answer(const Json& message);
  static Json initialize(const Json& params);
  static const Json& tools();
  static Json failure(const Json& id, int code, std::string message);
  // One reply line, written at once; a value that cannot be written, or a failing write, is dropped.
  static void send(int output, const Json& value);

  // "tools/call": the complete reply, success or error.
  static Json call(const Json& id, const Json& params);
  static Json listNotes(std::int64_t limit);
  static Json searchNotes(const std::string& query, std::int64_t limit);
  static std::string getNote(const std::string& id, std::int64_t part);

  static Json heading(const Note& note);
  // The creation date in the machine's time zone: 2025-03-04T14:05:09+01:00.
  static std::string localDate(Date date);
  // Pages of at most 40000 characters; a longer single line is a page of its own.
  static std::vector<std::string> pages(const std::vector<std::string>& lines);
  // Pretty-printed, sorted keys, "/" not escaped; "{}" when the value cannot be written.
  static std::string json(const Json& value);

  static const std::string& instructions();
};

}  // namespace vuro
