// A note file as the notes server's tools read and show it: listed, searched and read in parts.
#include <algorithm>
#include <cctype>
#include <vector>

#include "FuzzSupport.h"
#include "core/Note.h"
#include "core/Unicode.h"
#include "mcp/MCPServer.h"
#include "mcp/NoteFolder.h"

using namespace vuro;

namespace {

const Uuid kId = *Uuid::parse("5C2B9C0E-3B1A-4F7E-9D2C-1A2B3C4D5E6F");

void writable(const Json& value) { VURO_FUZZ_CHECK(json::write(value).ok()); }

// Every answer of the tools over the folder.
std::vector<Json> answers(const std::string& query) {
  std::vector<Json> out{MCPServer::listNotes(5), MCPServer::searchNotes(query, 3)};
  for (std::int64_t part = 1; part <= 3; ++part) {
    try {
      out.emplace_back(MCPServer::getNote(kId.text(), part));
    } catch (const MCPServer::Refusal& refusal) {
      out.emplace_back(refusal.message);
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::privateHome();
  return 0;
}

// The input is the file of the one note in the folder, named as the note with kId.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text(data, size);
  fuzz::putFile(Note::fileFor(kId), text);
  auto note = Note::fromFileText(text);

  const Json listed = MCPServer::listNotes(5);
  writable(listed);
  VURO_FUZZ_CHECK(listed["total"] == (note ? 1 : 0));

  // The first word of the title, else a fixed one; a word of letters and digits is found.
  std::string query = "the";
  bool plain = false;
  if (note)
    if (auto words = unicode::splitAtBlanks(note->title); !words.empty()) {
      query = words.front();
      plain = std::all_of(query.begin(), query.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
    }
  const Json searched = MCPServer::searchNotes(query, 3);
  writable(searched);
  if (plain) VURO_FUZZ_CHECK(searched["total"] == 1);

  // Every part the note has, and the first one past its end.
  for (std::int64_t part = 1; part <= 3; ++part) {
    try {
      const std::string page = MCPServer::getNote(kId.text(), part);
      VURO_FUZZ_CHECK(note.ok());
      VURO_FUZZ_CHECK(unicode::isValidUtf8(page));
    } catch (const MCPServer::Refusal& refusal) {
      VURO_FUZZ_CHECK(!refusal.message.empty());
      if (part == 1) VURO_FUZZ_CHECK(!note.ok());
      break;
    }
  }

  // A file too large to be held whole is read in pieces: the tools answer alike.
  const std::vector<Json> whole = answers(query);
  NoteFolder::setWholeFileBytes(0);
  const std::vector<Json> pieces = answers(query);
  NoteFolder::setWholeFileBytes(NoteFolder::kWholeFileBytes);
  VURO_FUZZ_CHECK(whole == pieces);
  return 0;
}
