#include "core/NoteDecoderReaders.h"

namespace vuro::notedecoder {
namespace {

// The quickest way, for files as the note store writes them: simdjson's first pass finds every
// token with the processor's best kernel (checking UTF-8, control characters and where texts
// begin and end), and the record's fields are read straight off those tokens, with no tape and
// no copy of texts without escapes. Anything it is not sure of (a key with escapes, a number it
// cannot read exactly, deep nesting, any fault, a file that is no note) is left to the readers
// after it in the chain, which decide; so what it accepts, they accept with the same note.
template <class N>
class TokenReader {
  using Segment = typename N::Segment;
  using Exchange = typename N::Exchange;

 public:
  // pass has just run simdjson's first pass over the bytes; scratch has room for the bytes and
  // a few blocks more, for texts with escapes.
  TokenReader(const FirstPass& pass, const std::uint8_t* bytes, std::size_t size,
              std::uint8_t* scratch)
      : m_pass(pass),
        m_bytes(bytes),
        m_size(size),
        m_tokens(pass.tokens()),
        m_count(pass.tokenCount()),
        m_scratch(scratch) {}

  bool note(N& n) {
    if (!take('{')) return false;
    Slot id = Slot::absent, title = Slot::absent, created = Slot::absent, duration = Slot::absent,
         thoughts = Slot::absent, segments = Slot::absent, summary = Slot::absent, exchanges = Slot::absent;
    double createdValue = 0;
    if (next() == '}') return false;
    for (;;) {
      std::string_view key;
      if (!memberKey(key)) return false;
      bool fine;
      if (is(key, "id"))
        fine = uuid(n.id, id);
      else if (is(key, "title"))
        fine = text(n.title, title);
      else if (is(key, "created"))
        fine = number(createdValue, created);
      else if (is(key, "duration"))
        fine = number(n.duration, duration);
      else if (is(key, "thoughts"))
        fine = text(n.thoughts, thoughts);
      else if (is(key, "summary"))
        fine = text(n.summary, summary);
      else if (is(key, "segments"))
        fine = list(n.segments, segments, &TokenReader::segment);
      else if (is(key, "exchanges"))
        fine = list(n.exchanges, exchanges, &TokenReader::exchange);
      else
        fine = anyValue(1);
      if (!fine) return false;
      if (take(',')) continue;
      if (!take('}')) return false;
      break;
    }
    if (m_at != m_count) return false;
    for (Slot s : {id, title, created, duration, thoughts, segments, summary, exchanges})
      if (s != Slot::ok) return false;
    n.created = Date{createdValue};
    return true;
  }

 private:
  static constexpr int kDeepest = 64;

  // The first byte of the next token; past the last, the padding's blank, which no rule takes,
  // so that the reader never goes further.
  char next() const { return static_cast<char>(m_bytes[m_tokens[m_at]]); }
  bool take(char c) {
    if (next() != c) return false;
    ++m_at;
    return true;
  }
  static bool blank(std::uint8_t c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
  // What may follow a number or a word inside an object or a list.
  static bool ends(std::uint8_t c) { return blank(c) || c == ',' || c == '}' || c == ']'; }
  // Where the token after the current one begins, or the end of the bytes.
  std::size_t following() const { return m_tokens[m_at + 1]; }

  // The current token as a text's raw bytes between its quotes; the token is taken. The first
  // pass has checked that the text ends, so its closing quote is the last one before the next
  // token, with only blanks between.
  bool raw(std::string_view& out) {
    if (next() != '"') return false;
    const std::size_t open = m_tokens[m_at];
    std::size_t close = following();
    while (close > open + 1 && blank(m_bytes[close - 1])) --close;
    if (close <= open + 1 || m_bytes[close - 1] != '"') return false;
    --close;
    out = std::string_view(reinterpret_cast<const char*>(m_bytes) + open + 1, close - open - 1);
    ++m_at;
    return true;
  }

  // A text value, its escapes undone by simdjson's own string reader.
  bool string(std::string_view& out) {
    std::string_view bytes;
    if (!raw(bytes)) return false;
    if (!hasBackslash(offset(bytes), offset(bytes) + bytes.size())) {
      out = bytes;
      return true;
    }
    std::uint8_t* end = m_pass.parseString(
        reinterpret_cast<const std::uint8_t*>(bytes.data()), m_scratch + m_used);
    if (!end) return false;
    out = std::string_view(reinterpret_cast<const char*>(m_scratch) + m_used,
                           static_cast<std::size_t>(end - (m_scratch + m_used)));
    m_used += out.size();
    return true;
  }

  bool memberKey(std::string_view& key) {
    if (!raw(key) || hasBackslash(offset(key), offset(key) + key.size())) return false;
    return take(':');
  }

  std::size_t offset(std::string_view inBytes) const {
    return static_cast<std::size_t>(reinterpret_cast<const std::uint8_t*>(inBytes.data()) - m_bytes);
  }

  // A word of up to 16 bytes as the two 8-byte loads that hold it. Built at compile time, so that
  // a comparison is one or two loads against constants (a word copied to the stack first is
  // read back across two stores, which the processor cannot forward, at a stall for each).
  struct Word {
    std::uint64_t low = 0, high = 0;
    std::size_t size = 0;
    template <std::size_t Size>
    consteval Word(const char (&word)[Size]) : size(Size - 1) {
      static_assert(Size - 1 <= 16);
      for (std::size_t i = 0; i < Size - 1; ++i)
        (i < 8 ? low : high) |= std::uint64_t{static_cast<unsigned char>(word[i])} << (8 * (i % 8));
    }
  };

  static std::uint64_t load(const void* p, std::size_t bytes) {
    std::uint64_t have;
    std::memcpy(&have, p, 8);
    return bytes >= 8 ? have : have & ((std::uint64_t{1} << (8 * bytes)) - 1);
  }

  // Whether the bytes at p begin with word: p is a text in the file or in the scratch memory,
  // and both have room past any text.
  static bool startsWith(const void* p, Word word) {
    if (load(p, word.size) != word.low) return false;
    return word.size <= 8 || load(static_cast<const char*>(p) + 8, word.size - 8) == word.high;
  }

  // Whether key, a text of the file, is word.
  static bool is(std::string_view key, Word word) { return key.size() == word.size && startsWith(key.data(), word); }

  // Whether bytes[begin, end) hold a backslash. Texts are asked for in the order of the file, so
  // one search finds the next backslash for all the texts before it.
  bool hasBackslash(std::size_t begin, std::size_t end) {
    if (!m_slashKnown || m_slash < begin) {
      const void* p = std::memchr(m_bytes + begin, '\\', m_size - begin);
      m_slash = p ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(p) - m_bytes) : m_size;
      m_slashKnown = true;
    }
    return m_slash < end;
  }

  // The current number token checked against JSON's grammar; end is where it stops. sure is
  // as numberEnd gives it.
  bool numberToken(std::size_t& end, bool& sure) const {
    const std::uint8_t* stop = numberEnd(m_bytes + m_tokens[m_at], sure);
    if (!stop) return false;
    const std::size_t i = static_cast<std::size_t>(stop - m_bytes);
    if (i > m_size || (i < m_size && !ends(m_bytes[i]))) return false;
    end = i;
    return true;
  }

  bool numberValue(double& out) {
    std::size_t end;
    bool sure;
    if (!numberToken(end, sure)) return false;
    const std::size_t begin = m_tokens[m_at];
    if (!readNumber(std::string_view(reinterpret_cast<const char*>(m_bytes) + begin, end - begin), out)) return false;
    ++m_at;
    return true;
  }

  // A number kept as written when it is surely finite, else read now.
  bool numberText(double& out, std::string_view& text) {
    std::size_t end;
    bool sure;
    if (!numberToken(end, sure)) return false;
    const std::size_t begin = m_tokens[m_at];
    const std::string_view token(reinterpret_cast<const char*>(m_bytes) + begin, end - begin);
    text = {};
    out = 0;
    if (sure)
      text = token;
    else if (!readNumber(token, out))
      return false;
    ++m_at;
    return true;
  }

  bool word(std::string_view w) {
    const std::size_t begin = m_tokens[m_at], end = begin + w.size();
    if (end > m_size || std::memcmp(m_bytes + begin, w.data(), w.size()) != 0) return false;
    if (end < m_size && !ends(m_bytes[end])) return false;
    ++m_at;
    return true;
  }

  static bool isNumberStart(char c) { return c == '-' || (c >= '0' && c <= '9'); }

  // A member of a kind other than the one wanted leaves its slot bad but is still read whole.
  template <class S>
  bool text(S& target, Slot& slot, int depth = 1) {
    if (next() != '"') {
      slot = Slot::bad;
      return anyValue(depth);
    }
    std::string_view s;
    if (!string(s)) return false;
    keep(target, s);
    slot = Slot::ok;
    return true;
  }

  bool uuid(Uuid& target, Slot& slot, int depth = 1) {
    if (next() != '"') {
      slot = Slot::bad;
      return anyValue(depth);
    }
    std::string_view s;
    if (!string(s)) return false;
    auto parsed = Uuid::parse(s);
    slot = parsed ? Slot::ok : Slot::bad;
    if (parsed) target = *parsed;
    return true;
  }

  bool number(double& target, Slot& slot, int depth = 1) {
    if (!isNumberStart(next())) {
      slot = Slot::bad;
      return anyValue(depth);
    }
    if (!numberValue(target)) return false;
    slot = Slot::ok;
    return true;
  }

  template <class T>
  bool list(std::vector<T>& target, Slot& slot, bool (TokenReader::*item)(T&, bool&)) {
    if (next() != '[') {
      slot = Slot::bad;
      return anyValue(1);
    }
    ++m_at;
    std::size_t used = 0;
    bool good = true;
    if (!take(']')) {
      for (;;) {
        if (next() == '{') {
          if (used == target.size()) target.emplace_back();
          if (!(this->*item)(target[used++], good)) return false;
        } else {
          good = false;
          if (!anyValue(2)) return false;
        }
        if (take(',')) continue;
        if (!take(']')) return false;
        break;
      }
    }
    target.resize(used);
    slot = good ? Slot::ok : Slot::bad;
    return true;
  }

  static constexpr int kElementDepth = 3;

  // The members of an object, each read by member(key); the object's tokens are taken.
  template <class F>
  bool members(F&& member) {
    if (!take('{')) return false;
    if (take('}')) return true;
    for (;;) {
      std::string_view key;
      if (!memberKey(key) || !member(key)) return false;
      if (take(',')) continue;
      return take('}');
    }
  }

  // A note read in place keeps its starts as written; a whole note has them read.
  bool startMember(Segment& s, Slot& slot) {
    if (!isNumberStart(next())) {
      slot = Slot::bad;
      return anyValue(kElementDepth);
    }
    bool fine;
    if constexpr (std::is_same_v<Segment, NoteView::Segment>)
      fine = numberText(s.start, s.startText);
    else
      fine = numberValue(s.start);
    if (fine) slot = Slot::ok;
    return fine;
  }

  // Whether the next tokens are a segment as the note store writes it, members sorted and no
  // blank before a colon or comma: {"source": "me", "start": 1.5, "text": "..."}. Then source
  // is its speaker.
  bool storedSegment(Note::Source& source) const {
    if (m_at + 13 > m_count) return false;
    const std::uint32_t* t = m_tokens + m_at;
    auto at = [&](int k) { return m_bytes + t[k]; };
    if (*at(0) != '{' || *at(2) != ':' || *at(4) != ',' || *at(6) != ':' || *at(8) != ',' || *at(10) != ':' ||
        *at(11) != '"' || *at(12) != '}')
      return false;
    if (t[2] != t[1] + 8 || !startsWith(at(1), "\"source\"") || t[6] != t[5] + 7 || !startsWith(at(5), "\"start\"") ||
        t[10] != t[9] + 6 || !startsWith(at(9), "\"text\""))
      return false;
    if (t[4] == t[3] + 4 && startsWith(at(3), "\"me\""))
      source = Note::Source::me;
    else if (t[4] == t[3] + 6 && startsWith(at(3), "\"them\""))
      source = Note::Source::them;
    else
      return false;
    return isNumberStart(*at(7));
  }

  bool segment(Segment& s, bool& good) {
    forgetStartText(s);
    Note::Source speaker;
    if (storedSegment(speaker)) {
      // Its keys and speaker are checked; its start and text are read as any others.
      s.source = speaker;
      m_at += 7;
      Slot ignored;
      if (!startMember(s, ignored)) return false;
      m_at += 3;
      std::string_view words;
      if (!string(words)) return false;
      keep(s.text, words);
      ++m_at;
      return true;
    }
    Slot start = Slot::absent, source = Slot::absent, words = Slot::absent;
    bool fine = members([&](std::string_view key) {
      if (is(key, "start")) return startMember(s, start);
      if (is(key, "text")) return text(s.text, words, kElementDepth);
      if (is(key, "source")) {
        if (next() != '"') {
          source = Slot::bad;
          return anyValue(kElementDepth);
        }
        std::string_view raw;
        if (!string(raw)) return false;
        const bool me = is(raw, "me"), them = is(raw, "them");
        source = me || them ? Slot::ok : Slot::bad;
        if (me || them) s.source = me ? Note::Source::me : Note::Source::them;
        return true;
      }
      return anyValue(kElementDepth);
    });
    if (start != Slot::ok || source != Slot::ok || words != Slot::ok) good = false;
    return fine;
  }

  bool exchange(Exchange& e, bool& good) {
    Slot id = Slot::absent, question = Slot::absent, answer = Slot::absent;
    bool fine = members([&](std::string_view key) {
      if (is(key, "id")) return uuid(e.id, id, kElementDepth);
      if (is(key, "question")) return text(e.question, question, kElementDepth);
      if (is(key, "answer")) return text(e.answer, answer, kElementDepth);
      return anyValue(kElementDepth);
    });
    if (id != Slot::ok || question != Slot::ok || answer != Slot::ok) good = false;
    return fine;
  }

  // Any value, read whole and kept nowhere; depth is the number of containers around it.
  bool anyValue(int depth) {
    const char c = next();
    if (c == '{') {
      if (depth >= kDeepest) return false;
      return members([&](std::string_view) { return anyValue(depth + 1); });
    }
    if (c == '[') {
      if (depth >= kDeepest) return false;
      ++m_at;
      if (take(']')) return true;
      for (;;) {
        if (!anyValue(depth + 1)) return false;
        if (take(',')) continue;
        return take(']');
      }
    }
    if (c == '"') {
      std::string_view ignored;
      return string(ignored);
    }
    if (isNumberStart(c)) {
      double ignored;
      return numberValue(ignored);
    }
    if (c == 't') return word("true");
    if (c == 'f') return word("false");
    if (c == 'n') return word("null");
    return false;
  }

  const FirstPass& m_pass;
  const std::uint8_t* m_bytes;
  std::size_t m_size;
  const std::uint32_t* m_tokens;
  std::size_t m_count;
  std::size_t m_at = 0;
  std::uint8_t* m_scratch;
  std::size_t m_used = 0;
  std::size_t m_slash = 0;  // the first backslash at or after the last text asked about
  bool m_slashKnown = false;
};

}  // namespace

template <class N>
bool readTokens(std::string_view bytes, const FirstPass& pass, std::uint8_t* scratch, N& note) {
  return TokenReader<N>(pass, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), scratch).note(note);
}

template bool readTokens(std::string_view, const FirstPass&, std::uint8_t*, Note&);
template bool readTokens(std::string_view, const FirstPass&, std::uint8_t*, NoteView&);

}  // namespace vuro::notedecoder
