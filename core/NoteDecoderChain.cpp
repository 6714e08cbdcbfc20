#include "core/NoteDecoder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/NoteDecoderReaders.h"

namespace vuro {
namespace {

using namespace notedecoder;
namespace od = simdjson::ondemand;
namespace dom = simdjson::dom;
static_assert(NoteDecoder::kPadding >= simdjson::SIMDJSON_PADDING);

constexpr std::size_t kTapeDepth = 500;
static_assert(kTapeDepth < static_cast<std::size_t>(json::kMaxDepth));

dom::parser& threadTapeParser() {
  thread_local dom::parser parser = [] {
    dom::parser p;
    if (p.allocate(1 << 16, kTapeDepth) != simdjson::SUCCESS) return dom::parser();
    return p;
  }();
  return parser;
}

od::parser& threadParser() {
  thread_local od::parser parser;
  return parser;
}

// Memory of the thread's own for texts with escapes, never longer than the file; simdjson's
// string reader may write a block past a text's end.
std::uint8_t* threadScratch(std::size_t bytes) {
  thread_local std::unique_ptr<std::uint8_t[]> scratch;
  thread_local std::size_t room = 0;
  const std::size_t needed = bytes + 4 * NoteDecoder::kPadding;
  if (room < needed) {
    scratch.reset();
    room = 0;
    scratch = std::make_unique_for_overwrite<std::uint8_t[]>(needed);
    room = needed;
  }
  return scratch.get();
}

// The stored layout's way; false leaves the file to the others.
template <class N>
bool decodeStored(std::string_view bytes, dom::parser& tape, N& note) {
  const FirstPass pass(tape);
  if (!pass || !simdjson::validate_utf8(bytes.data(), bytes.size())) return false;
  return readStored(bytes, pass, threadScratch(bytes.size()), note);
}

// The token reader's way; false leaves the file to the others.
template <class N>
bool decodeByTokens(std::string_view bytes, dom::parser& tape, N& note) {
  FirstPass pass(tape);
  if (!pass || !pass.tokenize(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())) return false;
  return readTokens(bytes, pass, threadScratch(bytes.size()), note);
}

// The JSON reader skips a byte order mark at the very start.
std::size_t byteOrderMark(std::string_view bytes) {
  return bytes.size() >= 3 && std::memcmp(bytes.data(), "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
}

template <class N>
bool decodePaddedBytes(std::string_view bytes, std::size_t capacity, N& note) {
  const std::size_t mark = byteOrderMark(bytes);
  bytes.remove_prefix(mark);
  capacity -= mark;
  dom::element root;
  dom::parser& tape = threadTapeParser();
  if (tape.max_depth() == kTapeDepth && (decodeStored(bytes, tape, note) || decodeByTokens(bytes, tape, note)))
    return true;
  if (tape.max_depth() == kTapeDepth && !tape.parse(bytes.data(), bytes.size(), false).get(root))
    return readTape(root, note);
  od::document doc;
  if (threadParser().iterate(bytes.data(), bytes.size(), capacity).get(doc)) return false;
  return readOnDemand(doc, note);
}

}  // namespace

bool NoteDecoder::decodePaddedViewByTokens(std::string_view bytes, NoteView& note) {
  bytes.remove_prefix(byteOrderMark(bytes));
  dom::parser& tape = threadTapeParser();
  return tape.max_depth() == kTapeDepth && decodeByTokens(bytes, tape, note);
}

bool NoteDecoder::decodePaddedViewStored(std::string_view bytes, NoteView& note) {
  bytes.remove_prefix(byteOrderMark(bytes));
  dom::parser& tape = threadTapeParser();
  return tape.max_depth() == kTapeDepth && decodeStored(bytes, tape, note);
}

double NoteView::Segment::seconds() const {
  double value = start;
  if (!startText.empty() && !readNumber(startText, value)) return start;
  return value;
}

bool NoteDecoder::decodeInto(std::string_view bytes, Note& note) {
  thread_local std::string padded;
  padded.assign(bytes.data(), bytes.size());
  padded.append(kPadding, ' ');
  return decodePaddedBytes(std::string_view(padded.data(), bytes.size()), padded.size(), note);
}

bool NoteDecoder::decodePaddedInto(std::string_view bytes, Note& note) {
  return decodePaddedBytes(bytes, bytes.size() + kPadding, note);
}

bool NoteDecoder::decodePaddedView(std::string_view bytes, NoteView& note) {
  return decodePaddedBytes(bytes, bytes.size() + kPadding, note);
}

std::optional<Note> NoteDecoder::decode(std::string_view bytes) {
  Note note;
  if (!decodeInto(bytes, note)) return std::nullopt;
  return note;
}

int notedecoder::openNoteFile(const std::filesystem::path& file, std::uint64_t& size) {
  // A link in the notes folder could hand out any file the user can read: never followed.
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > Note::kMaxFileBytes) {
    ::close(fd);
    return -1;
  }
  size = static_cast<std::uint64_t>(st.st_size);
  return fd;
}

std::optional<std::string_view> NoteDecoder::readPadded(const std::filesystem::path& file, std::string& buffer) {
  std::uint64_t size = 0;
  int fd = openNoteFile(file, size);
  if (fd < 0) return std::nullopt;
  // A file that grows while it is read is read to its end, within the bound.
  std::size_t room = static_cast<std::size_t>(size) + 1;
  if (buffer.size() < room + kPadding) buffer.resize(room + kPadding);
  std::size_t used = 0;
  for (;;) {
    if (used == room) {
      if (room > Note::kMaxFileBytes) {
        ::close(fd);
        return std::nullopt;
      }
      room *= 2;
      buffer.resize(room + kPadding);
    }
    ssize_t n = ::read(fd, buffer.data() + used, room - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
    // A regular file gives less than asked for only at its end.
    if (used < room) break;
  }
  ::close(fd);
  if (used > Note::kMaxFileBytes) return std::nullopt;
  std::memset(buffer.data() + used, ' ', kPadding);
  return std::string_view(buffer.data(), used);
}

std::optional<Note> NoteDecoder::readFile(const std::filesystem::path& file) {
  std::string buffer;
  auto bytes = readPadded(file, buffer);
  Note note;
  if (!bytes || !decodePaddedInto(*bytes, note)) return std::nullopt;
  return note;
}

}  // namespace vuro
