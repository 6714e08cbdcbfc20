#include "core/NoteDecoderReaders.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vuro::notedecoder {
namespace {

// The quickest way of all, for files exactly as the note store writes them (members sorted, two
// blanks of indent, one member a line): the file is read once from start to end against that
// layout, with no token list. simdjson checks the whole file's UTF-8 first, with the processor's
// best kernel; texts are scanned here for their closing quote, escapes and control characters,
// sixteen bytes at a time, and texts with escapes go through simdjson's own string reader. Any
// byte that is not where the layout has it leaves the file to the readers after it in the chain,
// so what this takes is a note the others take alike.
// A text known at compile time as the loads of eight bytes that hold it.
template <std::size_t Size>
struct Literal {
  static constexpr std::size_t size = Size - 1;
  std::uint64_t words[(Size - 1 + 7) / 8] = {};
  consteval Literal(const char (&word)[Size]) {
    for (std::size_t i = 0; i < size; ++i)
      words[i / 8] |= std::uint64_t{static_cast<unsigned char>(word[i])} << (8 * (i % 8));
  }
};

template <class N>
class StoredReader {
  using Segment = typename N::Segment;
  using Exchange = typename N::Exchange;

 public:
  StoredReader(const FirstPass& pass, const std::uint8_t* bytes, std::size_t size, std::uint8_t* scratch)
      : m_pass(pass), m_at(bytes), m_end(bytes + size), m_scratch(scratch) {}
  StoredReader(const FirstPass& pass, Window& window)
      : m_pass(pass), m_at(nullptr), m_end(nullptr), m_scratch(nullptr), m_window(&window) {}

  // The same layout through a window on the file: each step is read again with more bytes when
  // it ran into the window's end, and what a step read is handed over only once it is whole.
  bool notePieces(Note& n, const NoteDecoder::Transcript& transcript, std::size_t keptLimit, bool& keptTooMuch) {
    // The texts besides the transcript are kept: past keptLimit in all the file is read whole.
    std::size_t kept = 0;
    auto keeps = [&](std::size_t bytes) {
      kept += bytes;
      if (kept > keptLimit) keptTooMuch = true;
      return !keptTooMuch;
    };
    static constexpr std::uint8_t kMark[] = {0xEF, 0xBB, 0xBF};
    double created = 0;
    if (!step([&] {
          if (m_end - m_at < 3) {
            m_short = true;
            return false;
          }
          if (std::memcmp(m_at, kMark, 3) == 0) m_at += 3;
          return literal<"{\n  \"created\": ">() && number(created) && literal<",\n  \"duration\": ">() &&
                 number(n.duration) && literal<",\n  \"exchanges\": [">();
        }))
      return false;
    n.exchanges.clear();
    if (!elements(&StoredReader::template exchange<Note::Exchange>, [&](Note::Exchange& e) {
          if (keeps(e.question.size() + e.answer.size())) n.exchanges.push_back(std::move(e));
        }))
      return false;
    if (keptTooMuch) return false;
    if (!step([&] {
          std::string_view id;
          if (!literal<",\n  \"id\": \"">() || !text(id)) return false;
          auto uuid = Uuid::parse(id);
          if (!uuid) return false;
          n.id = *uuid;
          return literal<",\n  \"segments\": [">();
        }))
      return false;
    if (!elements(&StoredReader::template segment<NoteView::Segment>, [&](const NoteView::Segment& s) {
          if (transcript.segment) transcript.segment(s);
        }))
      return false;
    auto member = [&](auto&& key, std::string& into) {
      return step([&] {
        std::string_view value;
        if (!key() || !text(value)) return false;
        keep(into, value);
        return keeps(into.size());
      });
    };
    if (!member([&] { return literal<",\n  \"summary\": \"">(); }, n.summary) ||
        !member([&] { return literal<",\n  \"thoughts\": \"">(); }, n.thoughts) ||
        !member([&] { return literal<",\n  \"title\": \"">(); }, n.title) || !step([&] { return literal<"\n}">(); }))
      return false;
    for (;;) {
      for (; m_at < m_end; ++m_at)
        if (*m_at != ' ' && *m_at != '\n' && *m_at != '\r' && *m_at != '\t') return false;
      if (!more()) break;
    }
    n.created = Date{created};
    return m_window->whole();
  }

  bool note(N& n) {
    double created = 0;
    if (!literal<"{\n  \"created\": ">() || !number(created) || !literal<",\n  \"duration\": ">() ||
        !number(n.duration) || !literal<",\n  \"exchanges\": [">())
      return false;
    if (!list(n.exchanges, &StoredReader::template exchange<Exchange>)) return false;
    std::string_view id;
    if (!literal<",\n  \"id\": \"">() || !text(id)) return false;
    auto uuid = Uuid::parse(id);
    if (!uuid) return false;
    n.id = *uuid;
    if (!literal<",\n  \"segments\": [">() || !list(n.segments, &StoredReader::template segment<Segment>)) return false;
    std::string_view summary, thoughts, title;
    if (!literal<",\n  \"summary\": \"">() || !text(summary) || !literal<",\n  \"thoughts\": \"">() ||
        !text(thoughts) || !literal<",\n  \"title\": \"">() || !text(title) || !literal<"\n}">())
      return false;
    for (; m_at < m_end; ++m_at)
      if (*m_at != ' ' && *m_at != '\n' && *m_at != '\r' && *m_at != '\t') return false;
    keep(n.summary, summary);
    keep(n.thoughts, thoughts);
    keep(n.title, title);
    n.created = Date{created};
    return true;
  }

 private:
  // Reads a step, again with more bytes after the window while it stops at the window's end
  // (for the reader in pieces). Texts with escapes are good until the next step.
  template <class Parse>
  bool step(Parse&& parse) {
    for (;;) {
      const std::uint8_t* mark = m_at;
      m_used = 0;
      m_short = false;
      if (parse()) return true;
      if (!m_short) return false;
      m_at = mark;
      if (!more()) return false;
    }
  }

  bool more() {
    if (!m_window->more(m_at, m_end)) return false;
    m_scratch = m_window->scratch();
    return true;
  }

  // The elements of a list whose opening bracket is taken, a step each, each handed to take.
  template <class T, class Take>
  bool elements(bool (StoredReader::*item)(T&), Take&& take) {
    bool first = true, last = false;
    T value{};
    while (!last) {
      bool got = false;
      if (!step([&] {
            got = last = false;
            if (first && literal<"]">()) return last = true;
            if (!literal<"\n    {\n      \"">() || !(this->*item)(value) || !literal<"\n    }">()) return false;
            got = true;
            if (literal<",">()) return true;
            return last = literal<"\n  ]">();
          }))
        return false;
      first = false;
      if (got) take(value);
    }
    return true;
  }

  // Whether the next bytes are word; they are taken. Compared in loads of eight bytes against
  // constants; the padding gives room past the end for the last load.
  template <Literal Word>
  bool literal() {
    constexpr std::size_t n = Word.size, loads = (n + 7) / 8;
    if (static_cast<std::size_t>(m_end - m_at) < n) {
      m_short = true;
      return false;
    }
    std::uint64_t differ = 0;
    for (std::size_t i = 0; i < loads; ++i) {
      std::uint64_t have;
      std::memcpy(&have, m_at + 8 * i, 8);
      const std::size_t bytes = std::min<std::size_t>(8, n - 8 * i);
      if (bytes < 8) have &= (std::uint64_t{1} << (8 * bytes)) - 1;
      differ |= have ^ Word.words[i];
    }
    if (differ) return false;
    m_at += n;
    return true;
  }

  // A text whose opening quote is taken: its bytes up to the closing quote, which is taken.
  bool text(std::string_view& out) {
    const std::uint8_t* open = m_at;
    bool escaped = false;
    for (;;) {
      const std::uint8_t* special = nextSpecial(m_at);
      if (special >= m_end || (*special == '\\' && special + 1 >= m_end)) {
        m_short = true;
        return false;
      }
      if (*special == '"') {
        m_at = special + 1;
        break;
      }
      // A backslash escapes the byte after it, which must be a character of an escape.
      if (*special != '\\' || special + 1 >= m_end || special[1] < 0x20) return false;
      escaped = true;
      m_at = special + 2;
    }
    if (!escaped) {
      out = std::string_view(reinterpret_cast<const char*>(open), static_cast<std::size_t>(m_at - 1 - open));
      return true;
    }
    std::uint8_t* end = m_pass.parseString(open, m_scratch + m_used);
    if (!end) return false;
    out = std::string_view(reinterpret_cast<const char*>(m_scratch) + m_used,
                           static_cast<std::size_t>(end - (m_scratch + m_used)));
    m_used += out.size();
    return true;
  }

  // The first quote, backslash or control character at or after p, or m_end or later; the
  // padding's blanks past m_end make it safe to look sixteen bytes ahead.
  const std::uint8_t* nextSpecial(const std::uint8_t* p) const {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"'), slash = _mm_set1_epi8('\\'), control = _mm_set1_epi8(0x1F);
    for (; p < m_end; p += 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, slash)),
                                       _mm_cmpeq_epi8(_mm_max_epu8(x, control), control));
      if (const int mask = _mm_movemask_epi8(hit)) return p + __builtin_ctz(static_cast<unsigned>(mask));
    }
    return p;
#else
    for (; p < m_end; ++p)
      if (*p == '"' || *p == '\\' || *p < 0x20) return p;
    return p;
#endif
  }

  // A number, up to the byte after it, which the literal that follows checks.
  bool numberToken(std::string_view& token, bool& sure) {
    if (m_window) {
      // A number that runs to the window's end may go on past it.
      const std::uint8_t* p = m_at;
      while (p < m_end && ((*p >= '0' && *p <= '9') || *p == '-' || *p == '+' || *p == '.' || *p == 'e' || *p == 'E'))
        ++p;
      if (p == m_end) {
        m_short = true;
        return false;
      }
    }
    const std::uint8_t* stop = numberEnd(m_at, sure);
    if (!stop || stop > m_end) return false;
    token = std::string_view(reinterpret_cast<const char*>(m_at), static_cast<std::size_t>(stop - m_at));
    m_at = stop;
    return true;
  }

  bool number(double& out) {
    std::string_view token;
    bool sure;
    return numberToken(token, sure) && readNumber(token, out);
  }

  // The elements of a list whose opening bracket is taken, each read by item; the closing
  // bracket is taken.
  template <class T>
  bool list(std::vector<T>& target, bool (StoredReader::*item)(T&)) {
    std::size_t used = 0;
    if (!literal<"]">()) {
      for (;;) {
        if (used == target.size()) target.emplace_back();
        if (!literal<"\n    {\n      \"">() || !(this->*item)(target[used++]) || !literal<"\n    }">()) return false;
        if (literal<",">()) continue;
        if (!literal<"\n  ]">()) return false;
        break;
      }
    }
    target.resize(used);
    return true;
  }

  template <class S>
  bool segment(S& s) {
    forgetStartText(s);
    if (literal<"source\": \"me\",\n      \"start\": ">())
      s.source = Note::Source::me;
    else if (literal<"source\": \"them\",\n      \"start\": ">())
      s.source = Note::Source::them;
    else
      return false;
    std::string_view start;
    bool sure;
    if (!numberToken(start, sure)) return false;
    // A note read in place keeps its starts as written; a whole note has them read.
    if constexpr (std::is_same_v<S, NoteView::Segment>) {
      s.start = 0;
      if (sure)
        s.startText = start;
      else if (!readNumber(start, s.start))
        return false;
    } else {
      if (!readNumber(start, s.start)) return false;
    }
    std::string_view words;
    if (!literal<",\n      \"text\": \"">() || !text(words)) return false;
    keep(s.text, words);
    return true;
  }

  template <class E>
  bool exchange(E& e) {
    std::string_view answer, id, question;
    if (!literal<"answer\": \"">() || !text(answer) || !literal<",\n      \"id\": \"">() || !text(id) ||
        !literal<",\n      \"question\": \"">() || !text(question))
      return false;
    auto uuid = Uuid::parse(id);
    if (!uuid) return false;
    e.id = *uuid;
    keep(e.answer, answer);
    keep(e.question, question);
    return true;
  }

  const FirstPass& m_pass;
  const std::uint8_t* m_at;
  const std::uint8_t* m_end;
  std::uint8_t* m_scratch;
  std::size_t m_used = 0;
  Window* m_window = nullptr;
  // Whether the last step stopped at the window's end.
  bool m_short = false;
};

}  // namespace

template <class N>
bool readStored(std::string_view bytes, const FirstPass& pass, std::uint8_t* scratch, N& note) {
  return StoredReader<N>(pass, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), scratch).note(note);
}

bool readStoredInPieces(Window& window, const FirstPass& pass, Note& rest, const NoteDecoder::Transcript& transcript,
                        std::size_t keptLimit, bool& keptTooMuch) {
  return StoredReader<Note>(pass, window).notePieces(rest, transcript, keptLimit, keptTooMuch);
}

template bool readStored(std::string_view, const FirstPass&, std::uint8_t*, Note&);
template bool readStored(std::string_view, const FirstPass&, std::uint8_t*, NoteView&);

}  // namespace vuro::notedecoder
