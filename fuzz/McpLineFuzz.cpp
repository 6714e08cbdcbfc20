// Lines from an MCP client, through the notes server's loop, over a small notes folder.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

#include "core/Files.h"
#include "core/Note.h"
#include "FuzzSupport.h"
#include "mcp/MCPServer.h"

using namespace vuro;

namespace {

int memoryFile(const char* name) {
  int fd = ::memfd_create(name, MFD_CLOEXEC);
  VURO_FUZZ_CHECK(fd >= 0);
  return fd;
}

// Fixed ids, so that seeds and the fuzzer can name the notes.
void writeNote(std::string_view id, const std::string& title, int segments, std::size_t words) {
  Note note;
  note.id = *Uuid::parse(id);
  note.title = title;
  note.thoughts = "Call Dana about the budget";
  note.summary = "Budget agreed.\nNext: hiring.";
  for (int i = 0; i < segments; ++i)
    note.segments.push_back({i * 7.5, i % 3 ? Note::Source::them : Note::Source::me,
                             "line " + std::to_string(i) + ":" + std::string(words, ' ') + "we talked about the budget and the café"});
  note.exchanges.push_back({Uuid::random(), "What was agreed?", "The budget."});
  auto text = note.fileText();
  VURO_FUZZ_CHECK(text.ok());
  fuzz::putFile(Note::fileFor(note.id), *text);
}

void checkReply(const Json& reply) {
  VURO_FUZZ_CHECK(reply.is_object());
  VURO_FUZZ_CHECK(reply.value("jsonrpc", "") == "2.0");
  VURO_FUZZ_CHECK(reply.contains("id"));
  VURO_FUZZ_CHECK(reply.contains("result") != reply.contains("error"));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::privateHome();
  writeNote("5C2B9C0E-3B1A-4F7E-9D2C-1A2B3C4D5E6F", "Budget review", 3, 1);
  // Long enough for a transcript of two parts.
  writeNote("0A2B9C0E-3B1A-4F7E-9D2C-1A2B3C4D5E6F", "Hiring plan", 120, 400);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text(data, size);
  int input = memoryFile("mcp-input"), output = memoryFile("mcp-output");
  VURO_FUZZ_CHECK(files::writeAll(input, text));
  VURO_FUZZ_CHECK(::lseek(input, 0, SEEK_SET) == 0);
  MCPServer::serve(input, output);
  ::close(input);

  const off_t length = ::lseek(output, 0, SEEK_END);
  std::string replies(static_cast<std::size_t>(length), '\0');
  VURO_FUZZ_CHECK(::pread(output, replies.data(), replies.size(), 0) == length);
  ::close(output);

  // At most one reply line per input line, each one JSON text, never an empty batch.
  const auto inputLines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  VURO_FUZZ_CHECK(replies.empty() || replies.back() == '\n');
  VURO_FUZZ_CHECK(static_cast<std::size_t>(std::count(replies.begin(), replies.end(), '\n')) <= inputLines);
  std::string_view rest = replies;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    auto reply = json::parse(rest.substr(0, end));
    VURO_FUZZ_CHECK(reply.ok());
    if (reply->is_array()) {
      VURO_FUZZ_CHECK(!reply->empty());
      for (const auto& member : *reply) checkReply(member);
    } else {
      checkReply(*reply);
    }
    rest.remove_prefix(end + 1);
  }
  return 0;
}
