#include "mcp/NoteDecoder.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vuro {
namespace {

// What the last occurrence of a required key held.
enum class Slot { absent, bad, ok };

class Parser {
 public:
  explicit Parser(std::string_view bytes)
      : m_p(reinterpret_cast<const unsigned char*>(bytes.data())), m_end(m_p + bytes.size()) {}

  bool note(Note& n) {
    // The JSON library skips a byte order mark at the very start.
    if (m_end - m_p >= 3 && m_p[0] == 0xEF && m_p[1] == 0xBB && m_p[2] == 0xBF) m_p += 3;
    skipBlanks();
    if (!at('{')) return false;
    Slot id = Slot::absent, title = Slot::absent, created = Slot::absent, duration = Slot::absent,
         thoughts = Slot::absent, segments = Slot::absent, summary = Slot::absent, exchanges = Slot::absent;
    double createdValue = 0;
    bool fine = object([&](std::string_view key) {
      if (key == "id") return uuidMember(n.id, id);
      if (key == "title") return stringMember(n.title, title);
      if (key == "created") return numberMember(createdValue, created);
      if (key == "duration") return numberMember(n.duration, duration);
      if (key == "thoughts") return stringMember(n.thoughts, thoughts);
      if (key == "summary") return stringMember(n.summary, summary);
      if (key == "segments") return listMember(n.segments, segments, &Parser::segment);
      if (key == "exchanges") return listMember(n.exchanges, exchanges, &Parser::exchange);
      return skipValue();
    });
    if (!fine) return false;
    skipBlanks();
    if (m_p != m_end) return false;
    for (Slot s : {id, title, created, duration, thoughts, segments, summary, exchanges})
      if (s != Slot::ok) return false;
    n.created = Date{createdValue};
    return true;
  }

 private:
  // Counts the containers the parser is inside while it lives.
  struct Nesting {
    explicit Nesting(int& depth) : m_depth(depth) { ++m_depth; }
    ~Nesting() { --m_depth; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;
    int& m_depth;
  };

  int m_depth = 0;
  const unsigned char* m_p;
  const unsigned char* m_end;
  std::string m_key;
  std::string m_scratch;

  bool at(unsigned char c) const { return m_p != m_end && *m_p == c; }

  void skipBlanks() {
    while (m_p != m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t')) ++m_p;
  }

  // An object at m_p ('{'); member(key) reads each value and returns false on a syntax error.
  template <class F>
  bool object(F&& member) {
    Nesting inside(m_depth);
    ++m_p;
    skipBlanks();
    if (at('}')) {
      ++m_p;
      return true;
    }
    for (;;) {
      if (!at('"')) return false;
      m_key.clear();
      if (!string(m_key)) return false;
      skipBlanks();
      if (!at(':')) return false;
      ++m_p;
      skipBlanks();
      if (m_p == m_end) return false;
      std::string key = std::move(m_key);  // member() may read nested keys into m_key
      bool fine = member(std::string_view(key));
      m_key = std::move(key);
      if (!fine) return false;
      skipBlanks();
      if (at(',')) {
        ++m_p;
        skipBlanks();
        continue;
      }
      if (at('}')) {
        ++m_p;
        return true;
      }
      return false;
    }
  }

  bool stringMember(std::string& target, Slot& slot) {
    if (!at('"')) {
      slot = Slot::bad;
      return skipValue();
    }
    target.clear();
    if (!string(target)) return false;
    slot = Slot::ok;
    return true;
  }

  bool uuidMember(Uuid& target, Slot& slot) {
    if (!at('"')) {
      slot = Slot::bad;
      return skipValue();
    }
    m_scratch.clear();
    if (!string(m_scratch)) return false;
    auto parsed = Uuid::parse(m_scratch);
    slot = parsed ? Slot::ok : Slot::bad;
    if (parsed) target = *parsed;
    return true;
  }

  bool numberMember(double& target, Slot& slot) {
    if (!at('-') && !(m_p != m_end && *m_p >= '0' && *m_p <= '9')) {
      slot = Slot::bad;
      return skipValue();
    }
    if (!number(target)) return false;
    slot = Slot::ok;
    return true;
  }

  template <class T>
  bool listMember(std::vector<T>& target, Slot& slot, bool (Parser::*item)(T&, bool&)) {
    if (!at('[')) {
      slot = Slot::bad;
      return skipValue();
    }
    ++m_p;
    Nesting inside(m_depth);
    // Elements of an earlier note are reused, so their texts keep their memory.
    std::size_t used = 0;
    bool good = true;
    skipBlanks();
    if (at(']')) {
      ++m_p;
      target.clear();
      slot = Slot::ok;
      return true;
    }
    for (;;) {
      if (at('{')) {
        if (used == target.size()) target.emplace_back();
        if (!(this->*item)(target[used++], good)) return false;
      } else {
        good = false;
        if (!skipValue()) return false;
      }
      skipBlanks();
      if (at(',')) {
        ++m_p;
        skipBlanks();
        continue;
      }
      if (at(']')) {
        ++m_p;
        break;
      }
      return false;
    }
    target.resize(used);
    slot = good ? Slot::ok : Slot::bad;
    return true;
  }

  bool segment(Note::Segment& s, bool& good) {
    Slot start = Slot::absent, source = Slot::absent, text = Slot::absent;
    bool fine = object([&](std::string_view key) {
      if (key == "start") return numberMember(s.start, start);
      if (key == "text") return stringMember(s.text, text);
      if (key == "source") {
        if (!at('"')) {
          source = Slot::bad;
          return skipValue();
        }
        m_scratch.clear();
        if (!string(m_scratch)) return false;
        auto parsed = noteSourceFromRaw(m_scratch);
        source = parsed ? Slot::ok : Slot::bad;
        if (parsed) s.source = *parsed;
        return true;
      }
      return skipValue();
    });
    if (start != Slot::ok || source != Slot::ok || text != Slot::ok) good = false;
    return fine;
  }

  bool exchange(Note::Exchange& e, bool& good) {
    Slot id = Slot::absent, question = Slot::absent, answer = Slot::absent;
    bool fine = object([&](std::string_view key) {
      if (key == "id") return uuidMember(e.id, id);
      if (key == "question") return stringMember(e.question, question);
      if (key == "answer") return stringMember(e.answer, answer);
      return skipValue();
    });
    if (id != Slot::ok || question != Slot::ok || answer != Slot::ok) good = false;
    return fine;
  }

  static int hex(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  bool hex4(unsigned& value) {
    if (m_end - m_p < 4) return false;
    value = 0;
    for (int i = 0; i < 4; ++i) {
      int h = hex(m_p[i]);
      if (h < 0) return false;
      value = value * 16 + static_cast<unsigned>(h);
    }
    m_p += 4;
    return true;
  }

  static void appendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }

  // The length of a well-formed UTF-8 sequence at p, or 0.
  std::size_t sequence(const unsigned char* p) const {
    auto cont = [&](std::ptrdiff_t i, unsigned char lo, unsigned char hi) {
      return m_end - p > i && p[i] >= lo && p[i] <= hi;
    };
    unsigned char c = *p;
    if (c >= 0xC2 && c <= 0xDF) return cont(1, 0x80, 0xBF) ? 2 : 0;
    if (c == 0xE0) return cont(1, 0xA0, 0xBF) && cont(2, 0x80, 0xBF) ? 3 : 0;
    if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return cont(1, 0x80, 0xBF) && cont(2, 0x80, 0xBF) ? 3 : 0;
    if (c == 0xED) return cont(1, 0x80, 0x9F) && cont(2, 0x80, 0xBF) ? 3 : 0;
    if (c == 0xF0) return cont(1, 0x90, 0xBF) && cont(2, 0x80, 0xBF) && cont(3, 0x80, 0xBF) ? 4 : 0;
    if (c >= 0xF1 && c <= 0xF3) return cont(1, 0x80, 0xBF) && cont(2, 0x80, 0xBF) && cont(3, 0x80, 0xBF) ? 4 : 0;
    if (c == 0xF4) return cont(1, 0x80, 0x8F) && cont(2, 0x80, 0xBF) && cont(3, 0x80, 0xBF) ? 4 : 0;
    return 0;
  }

  // A string at m_p ('"'), appended to out.
  bool string(std::string& out) {
    ++m_p;
    for (;;) {
      const unsigned char* run = m_p;
#if defined(__SSE2__)
      // Sixteen bytes at a time up to the first quote, backslash, control or non-ASCII byte.
      const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), space = _mm_set1_epi8(0x20);
      while (m_end - m_p >= 16) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_p));
        __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash)),
                                       _mm_cmplt_epi8(block, space));
        int mask = _mm_movemask_epi8(special);
        if (mask) {
          m_p += __builtin_ctz(static_cast<unsigned>(mask));
          break;
        }
        m_p += 16;
      }
#endif
      while (m_p != m_end && *m_p >= 0x20 && *m_p < 0x80 && *m_p != '"' && *m_p != '\\') ++m_p;
      out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(m_p - run));
      if (m_p == m_end) return false;
      unsigned char c = *m_p;
      if (c == '"') {
        ++m_p;
        return true;
      }
      if (c == '\\') {
        if (!escape(out)) return false;
        continue;
      }
      if (c < 0x20) return false;
      std::size_t n = sequence(m_p);
      if (n == 0) return false;
      out.append(reinterpret_cast<const char*>(m_p), n);
      m_p += n;
    }
  }

  bool escape(std::string& out) {
    ++m_p;
    if (m_p == m_end) return false;
    unsigned char c = *m_p++;
    switch (c) {
      case '"': out.push_back('"'); return true;
      case '\\': out.push_back('\\'); return true;
      case '/': out.push_back('/'); return true;
      case 'b': out.push_back('\b'); return true;
      case 'f': out.push_back('\f'); return true;
      case 'n': out.push_back('\n'); return true;
      case 'r': out.push_back('\r'); return true;
      case 't': out.push_back('\t'); return true;
      case 'u': break;
      default: return false;
    }
    unsigned cp = 0;
    if (!hex4(cp)) return false;
    if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (m_end - m_p < 2 || m_p[0] != '\\' || m_p[1] != 'u') return false;
      m_p += 2;
      unsigned low = 0;
      if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    appendUtf8(out, cp);
    return true;
  }

  bool digits() {
    const unsigned char* begin = m_p;
    while (m_p != m_end && *m_p >= '0' && *m_p <= '9') ++m_p;
    return m_p != begin;
  }

  bool number(double& out) {
    const unsigned char* begin = m_p;
    if (at('-')) ++m_p;
    if (at('0')) {
      ++m_p;
    } else if (!digits()) {
      return false;
    }
    bool integer = true;
    if (at('.')) {
      ++m_p;
      integer = false;
      if (!digits()) return false;
    }
    if (at('e') || at('E')) {
      ++m_p;
      integer = false;
      if (at('+') || at('-')) ++m_p;
      if (!digits()) return false;
    }
    const char* first = reinterpret_cast<const char*>(begin);
    const char* last = reinterpret_cast<const char*>(m_p);
    auto [end, ec] = std::from_chars(first, last, out);
    if (ec == std::errc::result_out_of_range) {
      // Overflow fails like the JSON library; underflow gives what strtod gives.
      std::string copy(first, last);
      out = std::strtod(copy.c_str(), nullptr);
    } else if (ec != std::errc() || end != last) {
      return false;
    }
    if (!std::isfinite(out)) return false;
    if (integer && out == 0) out = 0;  // "-0" is the integer zero
    return true;
  }

  bool literal(const char* word) {
    std::size_t n = std::strlen(word);
    if (static_cast<std::size_t>(m_end - m_p) < n || std::memcmp(m_p, word, n) != 0) return false;
    m_p += n;
    return true;
  }

  // Any value, checked as strictly as the rest but kept nowhere; nesting without recursion.
  bool skipValue() {
    std::vector<unsigned char> open;  // '{' or '['
    for (;;) {
      if (m_p == m_end) return false;
      unsigned char c = *m_p;
      if (c == '{' || c == '[') {
        // The same depth limit as the JSON reader's, so both accept the same files.
        if (m_depth + static_cast<int>(open.size()) >= json::kMaxDepth) return false;
        ++m_p;
        skipBlanks();
        if (at(c == '{' ? '}' : ']')) {
          ++m_p;
        } else {
          open.push_back(c);
          if (c == '{' && !objectKey()) return false;
          continue;
        }
      } else if (c == '"') {
        m_scratch.clear();
        if (!string(m_scratch)) return false;
      } else if (c == 't') {
        if (!literal("true")) return false;
      } else if (c == 'f') {
        if (!literal("false")) return false;
      } else if (c == 'n') {
        if (!literal("null")) return false;
      } else {
        double ignored;
        if (!number(ignored)) return false;
      }
      // After a complete value: close containers or move to the next member.
      for (;;) {
        if (open.empty()) return true;
        skipBlanks();
        unsigned char closer = open.back() == '{' ? '}' : ']';
        if (at(closer)) {
          ++m_p;
          open.pop_back();
          continue;
        }
        if (!at(',')) return false;
        ++m_p;
        skipBlanks();
        if (open.back() == '{' && !objectKey()) return false;
        break;
      }
    }
  }

  // A member's key and colon inside a skipped object, leaving m_p at its value.
  bool objectKey() {
    if (!at('"')) return false;
    m_scratch.clear();
    if (!string(m_scratch)) return false;
    skipBlanks();
    if (!at(':')) return false;
    ++m_p;
    skipBlanks();
    return true;
  }
};

}  // namespace

bool NoteDecoder::decodeInto(std::string_view bytes, Note& note) { return Parser(bytes).note(note); }

std::optional<Note> NoteDecoder::decode(std::string_view bytes) {
  Note note;
  if (!decodeInto(bytes, note)) return std::nullopt;
  return note;
}

}  // namespace vuro
