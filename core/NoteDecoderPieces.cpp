// A note file read in pieces: the JSON library's own event parser (the tree reader's lexer, so
// the same texts, numbers and faults) over a small buffer, with the record's rules applied to the
// events as they come. Only files too large to hold whole come this way.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "core/NoteDecoder.h"
#include "core/NoteDecoderReaders.h"

namespace vuro {
namespace {

using notedecoder::Slot;

constexpr std::size_t kPieceBytes = 1u << 20;

// Where the bytes come from: up to `room` bytes at `into`, 0 at the end or on a failure.
class Source {
 public:
  virtual ~Source() = default;
  virtual std::size_t fill(char* into, std::size_t room) = 0;
  // Back to the first byte, for another reader.
  virtual bool rewind() = 0;
  bool failed = false;
};

class FileSource final : public Source {
 public:
  explicit FileSource(int fd) : m_fd(fd) {}
  ~FileSource() override { ::close(m_fd); }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  std::size_t fill(char* into, std::size_t room) override {
    for (;;) {
      const ssize_t n = ::read(m_fd, into, room);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        failed = true;
        return 0;
      }
      m_total += static_cast<std::uint64_t>(n);
      // A file that grows while it is read is read to its end, within the bound.
      if (m_total > Note::kMaxFileBytes) {
        failed = true;
        return 0;
      }
      return static_cast<std::size_t>(n);
    }
  }
  bool rewind() override {
    m_total = 0;
    failed = false;
    return ::lseek(m_fd, 0, SEEK_SET) == 0;
  }

 private:
  int m_fd;
  std::uint64_t m_total = 0;
};

class MemorySource final : public Source {
 public:
  MemorySource(std::string_view bytes, std::size_t piece)
      : m_all(bytes), m_bytes(bytes), m_piece(std::max<std::size_t>(piece, 1)) {}
  bool rewind() override {
    m_bytes = m_all;
    return true;
  }
  std::size_t fill(char* into, std::size_t room) override {
    const std::size_t n = std::min({room, m_piece, m_bytes.size()});
    std::memcpy(into, m_bytes.data(), n);
    m_bytes.remove_prefix(n);
    return n;
  }

 private:
  std::string_view m_all;
  std::string_view m_bytes;
  std::size_t m_piece;
};

// The window of the stored layout's reader: a buffer that grows only for a step longer than it,
// every byte checked as UTF-8 once it is in (up to the last whole character).
class SourceWindow final : public notedecoder::Window {
 public:
  SourceWindow(Source& source, std::size_t size, std::size_t longest)
      : m_source(source), m_longest(std::max<std::size_t>(longest, 1)) {
    allocate(std::clamp<std::size_t>(size, 1, m_longest));
  }

  bool more(const std::uint8_t*& at, const std::uint8_t*& end) override {
    std::uint8_t* buffer = m_buffer.get();
    const std::size_t kept = at ? static_cast<std::size_t>(end - at) : 0;
    const std::size_t unchecked = at && m_checked > at ? static_cast<std::size_t>(m_checked - at) : 0;
    if (kept == m_size) {
      // A step longer than the reader may hold: the file is left to a reader of whole files.
      if (m_size >= m_longest) {
        m_tooLong = true;
        return false;
      }
      std::unique_ptr<std::uint8_t[]> old = std::move(m_buffer);
      allocate(std::min(2 * m_size, m_longest));
      std::memcpy(m_buffer.get(), at, kept);
      buffer = m_buffer.get();
    } else if (kept != 0) {
      std::memmove(buffer, at, kept);
    }
    std::size_t got = m_done ? 0 : m_source.fill(reinterpret_cast<char*>(buffer) + kept, m_size - kept);
    if (got == 0) {
      // The end: whatever is left must be whole characters.
      if (!m_done)
        m_valid =
            m_valid && simdjson::validate_utf8(reinterpret_cast<const char*>(buffer) + unchecked, kept - unchecked);
      m_done = true;
      m_checked = buffer + kept;
    } else {
      const std::size_t filled = kept + got;
      std::size_t cut = filled;
      // A character cut by the end of the bytes is checked once the rest of it is in.
      for (std::size_t back = 1; back <= 4 && back <= filled - unchecked; ++back)
        if ((buffer[filled - back] & 0xC0) != 0x80) {
          cut = filled - back;
          break;
        }
      m_valid = m_valid && simdjson::validate_utf8(reinterpret_cast<const char*>(buffer) + unchecked, cut - unchecked);
      m_checked = buffer + cut;
      got = filled;
    }
    const std::size_t size = got == 0 ? kept : got;
    std::memset(buffer + size, ' ', NoteDecoder::kPadding);
    at = buffer;
    end = buffer + size;
    return got != 0 && m_valid && !m_source.failed;
  }
  std::uint8_t* scratch() override { return m_scratch.get(); }
  bool whole() const override { return m_done && m_valid && !m_source.failed; }
  bool tooLong() const { return m_tooLong; }

 private:
  void allocate(std::size_t size) {
    m_size = size;
    m_buffer = std::make_unique_for_overwrite<std::uint8_t[]>(size + NoteDecoder::kPadding);
    m_scratch = std::make_unique_for_overwrite<std::uint8_t[]>(size + 4 * NoteDecoder::kPadding);
  }

  Source& m_source;
  const std::size_t m_longest;
  bool m_tooLong = false;
  std::size_t m_size = 0;
  std::unique_ptr<std::uint8_t[]> m_buffer;
  std::unique_ptr<std::uint8_t[]> m_scratch;
  const std::uint8_t* m_checked = nullptr;
  bool m_done = false;
  bool m_valid = true;
};

// simdjson's string reader, for texts with escapes.
const notedecoder::FirstPass& stringReader() {
  thread_local simdjson::dom::parser parser = [] {
    simdjson::dom::parser p;
    if (p.allocate(1 << 12, 16) != simdjson::SUCCESS) return simdjson::dom::parser();
    return p;
  }();
  thread_local const notedecoder::FirstPass pass(parser);
  return pass;
}

// The buffer the parser reads through, refilled as it runs dry. It ends early when more than
// `longest` bytes pass without an event, since the parser holds a text whole.
class ParserInput {
 public:
  ParserInput(Source& source, std::size_t size, std::size_t longest)
      : m_source(source), m_buffer(std::max<std::size_t>(size, 1)), m_longest(longest) {
    refill();
  }
  bool atEnd() const { return m_next == m_end; }
  const char& current() const { return *m_next; }
  void advance() {
    if (++m_next == m_end) refill();
  }
  // A NUL byte, which the tree reader refuses wherever it stands, a failed read, or too long a
  // stretch without an event.
  bool failed() const { return m_refused || m_source.failed || m_tooLong; }
  bool tooLong() const { return m_tooLong; }
  // An event of the parser: what it holds starts again from here.
  void mark() { m_marked = m_read - static_cast<std::size_t>(m_end - m_next); }

 private:
  void refill() {
    if (m_read - m_marked > m_longest) m_tooLong = true;
    m_next = m_end = m_buffer.data();
    if (failed()) return;
    const std::size_t n = m_source.fill(m_buffer.data(), m_buffer.size());
    m_read += n;
    if (std::memchr(m_buffer.data(), '\0', n)) {
      m_refused = true;
      return;
    }
    m_end = m_next + n;
  }

  Source& m_source;
  std::vector<char> m_buffer;
  const char* m_next = nullptr;
  const char* m_end = nullptr;
  std::size_t m_longest;
  std::size_t m_read = 0;
  std::size_t m_marked = 0;
  bool m_refused = false;
  bool m_tooLong = false;
};

// The parser's view of the pieces: an input iterator, equal to the end once they run out.
class PieceIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  PieceIterator() = default;
  explicit PieceIterator(ParserInput& pieces) : m_pieces(&pieces) {}
  reference operator*() const { return m_pieces->current(); }
  PieceIterator& operator++() {
    m_pieces->advance();
    return *this;
  }
  bool operator==(const PieceIterator& other) const { return done() == other.done(); }

 private:
  bool done() const { return m_pieces == nullptr || m_pieces->atEnd(); }
  ParserInput* m_pieces = nullptr;
};

// The record's members as they matter here.
enum class Member { other, created, duration, exchanges, id, segments, summary, thoughts, title };
// The members of a segment (start, source, text) and of an exchange (id, question, answer).
enum class Part { other, first, second, third };
enum class Place { outside, note, segments, segment, exchanges, exchange, done };

Member memberOf(std::string_view key) {
  static constexpr std::pair<std::string_view, Member> members[] = {
      {"created", Member::created},     {"duration", Member::duration},
      {"exchanges", Member::exchanges}, {"id", Member::id},
      {"segments", Member::segments},   {"summary", Member::summary},
      {"thoughts", Member::thoughts},   {"title", Member::title}};
  for (const auto& [name, member] : members)
    if (name == key) return member;
  return Member::other;
}

// One value as the record reads it: null counts as missing, which fails like a wrong kind.
struct Value {
  enum Kind { other, isNumber, isText } kind = other;
  double number = 0;
  std::string* text = nullptr;
};

// The record's rules over the parser's events. Every member's last occurrence decides, as in the
// tree (the last of duplicate keys wins); a fault that no later member can mend ends the parse.
class NoteEvents {
 public:
  using Json = nlohmann::json;

  NoteEvents(Note& rest, const NoteDecoder::Transcript& transcript, ParserInput& input, std::size_t keptLimit)
      : m_rest(rest), m_transcript(transcript), m_input(input), m_keptLimit(keptLimit) {}

  // More of the texts besides the transcript than a reader in pieces may keep.
  bool keptTooMuch() const { return m_kept > m_keptLimit; }

  bool complete() const {
    return m_place == Place::done && m_id == Slot::ok && m_title == Slot::ok && m_created == Slot::ok &&
           m_duration == Slot::ok && m_thoughts == Slot::ok && m_segments == Slot::ok && m_summary == Slot::ok &&
           m_exchanges == Slot::ok;
  }

  bool null() { return scalar(Value{}); }
  bool boolean(bool) { return scalar(Value{}); }
  bool number_integer(Json::number_integer_t v) { return scalar(Value{Value::isNumber, static_cast<double>(v)}); }
  bool number_unsigned(Json::number_unsigned_t v) { return scalar(Value{Value::isNumber, static_cast<double>(v)}); }
  bool number_float(Json::number_float_t v, const Json::string_t&) { return scalar(Value{Value::isNumber, v}); }
  bool string(Json::string_t& v) { return scalar(Value{Value::isText, 0, &v}); }
  bool binary(Json::binary_t&) { return scalar(Value{}); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  bool key(Json::string_t& k) {
    m_input.mark();
    if (m_skipFrom != 0) return true;
    if (m_place == Place::note) {
      m_member = memberOf(k);
    } else if (m_place == Place::segment) {
      m_part = k == "start" ? Part::first : k == "source" ? Part::second : k == "text" ? Part::third : Part::other;
    } else if (m_place == Place::exchange) {
      m_part = k == "id" ? Part::first : k == "question" ? Part::second : k == "answer" ? Part::third : Part::other;
    }
    return true;
  }

  bool start_object(std::size_t) { return open(true); }
  bool start_array(std::size_t) { return open(false); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

 private:
  bool scalar(const Value& v) {
    m_input.mark();
    if (m_skipFrom != 0) return true;
    switch (m_place) {
      case Place::outside:
      case Place::done: return false;  // a root that is no object is no note
      case Place::note: noteMember(v); return !keptTooMuch();
      case Place::segments:
      case Place::exchanges: m_listGood = false; return true;
      case Place::segment: segmentPart(v); return true;
      case Place::exchange: exchangePart(v); return true;
    }
    return true;
  }

  static Slot number(const Value& v, double& into) {
    if (v.kind != Value::isNumber || !std::isfinite(v.number)) return Slot::bad;
    into = v.number;
    return Slot::ok;
  }
  static Slot text(const Value& v, std::string& into) {
    if (v.kind != Value::isText) return Slot::bad;
    // Swapped, so that the parser's buffer keeps the memory of the one before.
    into.swap(*v.text);
    return Slot::ok;
  }
  static Slot identifier(const Value& v, Uuid& into) {
    if (v.kind != Value::isText) return Slot::bad;
    auto id = Uuid::parse(*v.text);
    if (!id) return Slot::bad;
    into = *id;
    return Slot::ok;
  }

  void noteMember(const Value& v) {
    double seconds = 0;
    switch (m_member) {
      case Member::created:
        m_created = number(v, seconds);
        if (m_created == Slot::ok) m_rest.created = Date{seconds};
        break;
      case Member::duration: m_duration = number(v, m_rest.duration); break;
      case Member::id: m_id = identifier(v, m_rest.id); break;
      case Member::title:
        m_title = text(v, m_rest.title);
        m_kept += m_rest.title.size();
        break;
      case Member::summary:
        m_summary = text(v, m_rest.summary);
        m_kept += m_rest.summary.size();
        break;
      case Member::thoughts:
        m_thoughts = text(v, m_rest.thoughts);
        m_kept += m_rest.thoughts.size();
        break;
      case Member::segments: m_segments = Slot::bad; break;
      case Member::exchanges: m_exchanges = Slot::bad; break;
      case Member::other: break;
    }
  }

  void segmentPart(const Value& v) {
    switch (m_part) {
      case Part::first: m_first = number(v, m_start); break;
      case Part::second:
        m_second = Slot::bad;
        if (v.kind == Value::isText)
          if (auto source = noteSourceFromRaw(*v.text)) {
            m_source = *source;
            m_second = Slot::ok;
          }
        break;
      case Part::third: m_third = text(v, m_text); break;
      case Part::other: break;
    }
  }

  void exchangePart(const Value& v) {
    switch (m_part) {
      case Part::first: m_first = identifier(v, m_exchange.id); break;
      case Part::second: m_second = text(v, m_exchange.question); break;
      case Part::third: m_third = text(v, m_exchange.answer); break;
      case Part::other: break;
    }
  }

  // A container that the record does not read, or reads as a fault, is passed over to its end.
  bool skip() {
    m_skipFrom = m_depth;
    return true;
  }

  bool open(bool object) {
    m_input.mark();
    if (++m_depth > static_cast<std::size_t>(json::kMaxDepth)) return false;
    if (m_skipFrom != 0) return true;
    switch (m_place) {
      case Place::outside:
        if (!object) return false;
        m_place = Place::note;
        return true;
      case Place::done: return false;
      case Place::note:
        if (!object && m_member == Member::segments) {
          m_place = Place::segments;
          m_listGood = true;
          if (m_transcript.restart) m_transcript.restart();
          return true;
        }
        if (!object && m_member == Member::exchanges) {
          m_place = Place::exchanges;
          m_listGood = true;
          m_rest.exchanges.clear();
          return true;
        }
        noteMember(Value{});
        return skip();
      case Place::segments:
      case Place::exchanges:
        if (!object) {
          m_listGood = false;
          return skip();
        }
        m_place = m_place == Place::segments ? Place::segment : Place::exchange;
        m_part = Part::other;
        m_first = m_second = m_third = Slot::absent;
        return true;
      case Place::segment:
      case Place::exchange:
        if (m_place == Place::segment)
          segmentPart(Value{});
        else
          exchangePart(Value{});
        return skip();
    }
    return true;
  }

  bool close() {
    m_input.mark();
    const std::size_t depth = m_depth--;
    if (m_skipFrom != 0) {
      if (depth == m_skipFrom) m_skipFrom = 0;
      return true;
    }
    const bool whole = m_first == Slot::ok && m_second == Slot::ok && m_third == Slot::ok;
    switch (m_place) {
      case Place::note: m_place = Place::done; break;
      case Place::segments:
        m_segments = m_listGood ? Slot::ok : Slot::bad;
        m_place = Place::note;
        break;
      case Place::exchanges:
        m_exchanges = m_listGood ? Slot::ok : Slot::bad;
        m_place = Place::note;
        break;
      case Place::segment:
        // After the first bad segment the list fails whatever follows: nothing more is given.
        if (m_listGood && whole) {
          if (m_transcript.segment) m_transcript.segment(NoteView::Segment{m_start, {}, m_source, m_text});
        } else {
          m_listGood = false;
        }
        m_place = Place::segments;
        break;
      case Place::exchange:
        if (m_listGood && whole) {
          m_kept += m_exchange.question.size() + m_exchange.answer.size();
          if (keptTooMuch()) return false;
          m_rest.exchanges.push_back(std::move(m_exchange));
        } else {
          m_listGood = false;
        }
        m_place = Place::exchanges;
        break;
      case Place::outside:
      case Place::done: return false;
    }
    return true;
  }

  Note& m_rest;
  const NoteDecoder::Transcript& m_transcript;
  ParserInput& m_input;
  const std::size_t m_keptLimit;
  std::size_t m_kept = 0;  // bytes of the texts kept in m_rest, a text given twice counted twice
  Place m_place = Place::outside;
  std::size_t m_depth = 0;
  std::size_t m_skipFrom = 0;  // the depth of the container passed over, 0 when none
  Member m_member = Member::other;
  Slot m_id = Slot::absent, m_title = Slot::absent, m_created = Slot::absent, m_duration = Slot::absent,
       m_thoughts = Slot::absent, m_segments = Slot::absent, m_summary = Slot::absent, m_exchanges = Slot::absent;
  bool m_listGood = true;
  // The segment or exchange being read.
  Part m_part = Part::other;
  Slot m_first = Slot::absent, m_second = Slot::absent, m_third = Slot::absent;
  double m_start = 0;
  Note::Source m_source = Note::Source::me;
  std::string m_text;
  Note::Exchange m_exchange;
};

NoteDecoder::Pieces parseFrom(Source& source, std::size_t piece, std::size_t longest, Note& rest,
                              const NoteDecoder::Transcript& transcript) {
  rest = Note{};
  rest.exchanges.clear();
  ParserInput input(source, piece, longest);
  NoteEvents events(rest, transcript, input, longest);
  bool parsed = false;
  try {
    parsed = nlohmann::json::sax_parse(PieceIterator(input), PieceIterator(), &events);
  } catch (const std::exception&) {
    parsed = false;
  }
  if (input.tooLong() || events.keptTooMuch()) return NoteDecoder::Pieces::tooLong;
  return parsed && !input.failed() && events.complete() ? NoteDecoder::Pieces::note : NoteDecoder::Pieces::none;
}

// The layout the note store writes first, the quickest way; anything else from the start again
// through the JSON library's parser, which decides.
NoteDecoder::Pieces decodeFrom(Source& source, std::size_t piece, std::size_t longest, Note& rest,
                               const NoteDecoder::Transcript& transcript) {
  if (const auto& pass = stringReader()) {
    rest = Note{};
    rest.exchanges.clear();
    SourceWindow window(source, piece, longest);
    bool keptTooMuch = false;
    if (notedecoder::readStoredInPieces(window, pass, rest, transcript, longest, keptTooMuch))
      return NoteDecoder::Pieces::note;
    if (window.tooLong() || keptTooMuch) return NoteDecoder::Pieces::tooLong;
    if (!source.rewind()) return NoteDecoder::Pieces::none;
  }
  if (transcript.restart) transcript.restart();
  return parseFrom(source, piece, longest, rest, transcript);
}

}  // namespace

NoteDecoder::Pieces NoteDecoder::readInPieces(const std::filesystem::path& file, Note& rest,
                                              const Transcript& transcript, std::size_t longest) {
  std::uint64_t size = 0;
  const int fd = notedecoder::openNoteFile(file, size);
  if (fd < 0) return Pieces::none;
  FileSource source(fd);
  return decodeFrom(source, kPieceBytes, longest, rest, transcript);
}

NoteDecoder::Pieces NoteDecoder::decodeInPieces(std::string_view bytes, std::size_t piece, Note& rest,
                                                const Transcript& transcript, std::size_t longest) {
  MemorySource source(bytes, piece);
  return decodeFrom(source, piece, longest, rest, transcript);
}

NoteDecoder::Pieces NoteDecoder::decodeInPiecesStored(std::string_view bytes, std::size_t piece, Note& rest,
                                                      const Transcript& transcript, std::size_t longest) {
  MemorySource source(bytes, piece);
  SourceWindow window(source, piece, longest);
  const auto& pass = stringReader();
  if (!pass) return Pieces::none;
  bool keptTooMuch = false;
  if (notedecoder::readStoredInPieces(window, pass, rest, transcript, longest, keptTooMuch)) return Pieces::note;
  return window.tooLong() || keptTooMuch ? Pieces::tooLong : Pieces::none;
}

}  // namespace vuro
