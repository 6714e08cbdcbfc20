#include "mcp/MCPServer.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <vector>

#include "core/Files.h"
#include "core/Unicode.h"

#ifndef VURO_VERSION_TEXT
#define VURO_VERSION_TEXT "dev"
#endif

namespace vuro {
namespace {

Json success(const Json& id, Json result) {
  return Json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}};
}

// Writes the replies to one line as they are made: a batch's members go out one by one, so
// that no more than one reply is held at a time.
class ReplyWriter {
 public:
  explicit ReplyWriter(int output) : m_output(output) {}
  ReplyWriter(const ReplyWriter&) = delete;
  ReplyWriter& operator=(const ReplyWriter&) = delete;
  ~ReplyWriter() {
    if (m_inBatch) (void)files::writeAll(m_output, "]\n");
  }
  void operator()(const Json& reply, bool member) {
    if (!member) return MCPServer::send(m_output, reply);
    auto text = json::write(reply);
    if (!text) return;
    text->insert(text->begin(), m_inBatch ? ',' : '[');
    m_inBatch = true;
    (void)files::writeAll(m_output, *text);
  }

 private:
  int m_output;
  bool m_inBatch = false;
};

void handleLine(std::string_view line, int output) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (unicode::isBlankText(line)) return;
  ReplyWriter writer(output);
  MCPServer::replyTo(line, std::ref(writer));
}

void refuseLongLine(int output) { MCPServer::send(output, MCPServer::failure(nullptr, -32700, "Parse error")); }

}  // namespace

const std::string& MCPServer::instructions() {
  static const std::string text =
      "Vuro keeps the owner's notes from meetings and calls on this computer: a live transcript, the owner's own "
      "typed notes, a summary by Claude and earlier questions and answers. In transcripts \"Me\" is the owner and "
      "\"Them\" is everyone else on the call. Find a note with search_notes or list_notes, then read it with "
      "get_note. Transcripts come from speech recognition and contain errors; the owner's typed notes are spelled "
      "as meant.";
  return text;
}

void MCPServer::run() {
  // A client that closes its end must not kill the server; the write just fails.
  std::signal(SIGPIPE, SIG_IGN);
  // Note files are read into large buffers on several threads. Left to itself, the allocator
  // serves such buffers from each thread's own heap once one has been freed, and keeps them
  // there; mapped apart, each goes back to the system when freed, so the reading stays within
  // its budget.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  // Replies go to a private copy of standard output; whatever else writes to descriptor 1
  // lands in /dev/null, so the protocol stream carries protocol lines only.
  int output = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (output >= 0) {
    int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
      ::dup2(null, STDOUT_FILENO);
      ::close(null);
    }
  } else {
    output = STDOUT_FILENO;
  }
  (void)files::writeAll(STDERR_FILENO, "vuro mcp: serving " + Note::folder().string() + "\n");
  serve(STDIN_FILENO, output);
  std::exit(0);
}

void MCPServer::serve(int input, int output) {
  // Each byte is looked at once: a line is answered straight from the read buffer when it lies
  // there whole, and only the start of a line that spans reads is kept. A line longer than
  // kMaxLineBytes gets one parse error and the rest of it is read past without being kept.
  std::string pending;
  bool skipping = false;
  std::vector<char> buffer(65536);
  for (;;) {
    ssize_t n = ::read(input, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    std::string_view chunk(buffer.data(), static_cast<std::size_t>(n));
    while (!chunk.empty()) {
      const std::size_t nl = chunk.find('\n');
      const std::string_view piece = chunk.substr(0, nl);
      if (skipping) {
        // Still inside a line already refused.
      } else if (pending.size() + piece.size() > kMaxLineBytes) {
        refuseLongLine(output);
        std::string().swap(pending);
        skipping = true;
      } else if (nl == std::string_view::npos) {
        pending.append(piece);
      } else if (pending.empty()) {
        handleLine(piece, output);
      } else {
        pending.append(piece);
        handleLine(pending, output);
        pending.clear();
      }
      if (nl == std::string_view::npos) break;
      skipping = false;
      chunk.remove_prefix(nl + 1);
    }
    // A long line's start is not kept once it is answered.
    if (pending.empty() && pending.capacity() > buffer.size()) std::string().swap(pending);
  }
  if (!skipping && !pending.empty()) handleLine(pending, output);
}

std::optional<Json> MCPServer::replyTo(std::string_view line) {
  std::optional<Json> out;
  replyTo(line, [&](const Json& reply, bool member) {
    if (!member) {
      out = reply;
      return;
    }
    if (!out) out = Json::array();
    out->push_back(reply);
  });
  return out;
}

void MCPServer::replyTo(std::string_view line, const std::function<void(const Json&, bool)>& reply) {
  // The reader refuses a NUL byte and messages nested deeper than json::kMaxDepth.
  auto parsed = json::parse(line);
  if (!parsed || !(parsed->is_object() || parsed->is_array())) return reply(failure(nullptr, -32700, "Parse error"), false);
  const Json& message = *parsed;
  if (message.is_object()) {
    if (auto answered = answer(message)) reply(*answered, false);
    return;
  }
  if (message.empty()) return reply(failure(nullptr, -32600, "Invalid Request"), false);
  if (message.size() > kMaxBatch)
    return reply(failure(nullptr, -32600,
                         "Invalid Request: a batch holds at most " + std::to_string(kMaxBatch) + " messages"),
                 false);
  for (const auto& member : message)
    if (auto answered = answer(member)) reply(*answered, true);
}

std::optional<Json> MCPServer::answer(const Json& message) {
  if (!message.is_object()) return failure(nullptr, -32600, "Invalid Request");
  auto method = message.find("method");
  auto id = message.find("id");
  if (method == message.end() || !method->is_string()) {
    if (message.contains("result") || message.contains("error")) return std::nullopt;
    return failure(id != message.end() ? *id : Json(nullptr), -32600, "Invalid Request");
  }
  if (id == message.end()) return std::nullopt;  // a notification is never carried out
  auto p = message.find("params");
  const Json params = p != message.end() && p->is_object() ? *p : Json::object();
  const std::string& name = method->get_ref<const std::string&>();
  try {
    if (name == "initialize") return success(*id, initialize(params));
    if (name == "ping") return success(*id, Json::object());
    if (name == "tools/list") return success(*id, Json{{"tools", tools()}});
    if (name == "tools/call") return call(*id, params);
  } catch (const std::exception&) {
    // Nothing here should throw; if the JSON library does, the client still gets an answer.
    return failure(*id, -32600, "Invalid Request");
  }
  return failure(*id, -32601, "Method not found: " + name);
}

Json MCPServer::initialize(const Json& params) {
  static const char* const accepted[] = {"2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05"};
  std::string version = accepted[0];
  auto requested = params.find("protocolVersion");
  if (requested != params.end() && requested->is_string())
    for (const char* v : accepted)
      if (*requested == v) version = v;
  return Json{
      {"protocolVersion", version},
      {"capabilities", {{"tools", {{"listChanged", false}}}}},
      {"serverInfo", {{"name", "vuro"}, {"title", "Vuro"}, {"version", VURO_VERSION_TEXT}}},
      {"instructions", instructions()},
  };
}

const Json& MCPServer::tools() {
  static const Json list = [] {
    const Json limit = {{"type", "integer"}, {"minimum", 1}, {"description", "How many notes to return."}};
    const Json annotations = {{"readOnlyHint", true}, {"openWorldHint", false}};
    auto tool = [&](const char* name, const char* title, const char* description, Json properties, Json required) {
      return Json{{"name", name},
                  {"title", title},
                  {"description", description},
                  {"inputSchema", {{"type", "object"}, {"properties", std::move(properties)}, {"required", std::move(required)}}},
                  {"annotations", annotations}};
    };
    Json out = Json::array();
    out.push_back(tool("list_notes", "List notes",
                       "The owner's notes, newest first: id, title, date, length and the first line of Claude's "
                       "summary. Returns 20 notes unless limit says otherwise.",
                       {{"limit", limit}}, Json::array()));
    out.push_back(tool("search_notes", "Search notes",
                       "Find notes containing a word or phrase, ignoring case, in the title, the summary, the owner's "
                       "typed notes or the transcript. The phrase must appear exactly, so search for one or two "
                       "distinctive words. Returns note ids, newest first, with short snippets around the matches.",
                       {{"query", {{"type", "string"}, {"description", "The word or phrase to find."}}}, {"limit", limit}},
                       Json::array({"query"})));
    out.push_back(tool("get_note", "Read a note",
                       "One note in full: title, date, length, Claude's summary, the owner's typed notes, earlier "
                       "questions and answers, and the transcript with [m:ss] times and Me/Them labels. A long "
                       "transcript comes in parts; the reply says when there is a next part.",
                       {{"id", {{"type", "string"}, {"description", "The note id from list_notes or search_notes."}}},
                        {"part",
                         {{"type", "integer"}, {"minimum", 1}, {"description", "Which part of a long transcript, 1 if left out."}}}},
                       Json::array({"id"})));
    return out;
  }();
  return list;
}

Json MCPServer::failure(const Json& id, int code, std::string message) {
  return Json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", std::move(message)}}}};
}

void MCPServer::send(int output, const Json& value) {
  auto text = json::write(value);
  if (!text) return;
  text->push_back('\n');
  (void)files::writeAll(output, *text);  // a closed pipe or a full disk: the reply is dropped
}

}  // namespace vuro
