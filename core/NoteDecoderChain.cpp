#include "core/NoteDecoder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>
#include <string>
#include <utility>
#include <vector>

#include <simdjson.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif


namespace vuro {
namespace {

namespace od = simdjson::ondemand;
static_assert(NoteDecoder::kPadding >= simdjson::SIMDJSON_PADDING);

// What the last occurrence of a required key held.
enum class Slot { absent, bad, ok };

void keep(std::string& target, std::string_view text) { target.assign(text.data(), text.size()); }
void keep(std::string_view& target, std::string_view text) { target = text; }

// A segment read in place may have kept its start as written by an earlier decode.
void forgetStartText(Note::Segment&) {}
void forgetStartText(NoteView::Segment& s) { s.startText = {}; }

// A number token checked against JSON's grammar, correctly rounded whatever its length, as the
// tree reader reads it. False when not finite.
bool readDouble(std::string_view token, double& out) {
  double value = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (error == std::errc::result_out_of_range) {
    // Past the range of doubles: the tree reader takes the C library's reading (zero or the
    // smallest denormals below, infinity above), and so does every reader here.
    const std::string copy(token);
    value = std::strtod(copy.c_str(), nullptr);
  } else if (error != std::errc() || end != token.data() + token.size()) {
    return false;
  }
  if (!std::isfinite(value)) return false;
  out = value;
  return true;
}

// A number token checked against JSON's grammar, as the tree reader reads it: integers of up to
// 18 digits exactly (so "-0" is 0), fractions and exponents by readDouble. False when not finite,
// and for longer integers, which the files the store writes never hold.
bool readNumber(std::string_view token, double& out) {
  const bool negative = !token.empty() && token[0] == '-';
  const std::string_view digits = token.substr(negative ? 1 : 0);
  if (!digits.empty() && digits.size() <= 18 && digits.find_first_not_of("0123456789") == std::string_view::npos) {
    std::int64_t whole = 0;
    for (char c : digits) whole = whole * 10 + (c - '0');
    out = static_cast<double>(negative ? -whole : whole);
    return true;
  }
  if (digits.find_first_of(".eE") == std::string_view::npos) return false;
  return readDouble(token, out);
}

// How many decimal digits stand at p, eight bytes at a time: a byte is a digit when its high half
// is 3 and its low half at most 9. A carry out of a byte (from 0xFA up) spoils only the bytes
// after it, and that byte is no digit, so the first byte that is none is still the lowest one
// flagged. The bytes are followed by blanks of padding, which end any run of digits.
[[gnu::always_inline]] inline std::size_t digits(const std::uint8_t* p) {
  constexpr std::uint64_t high = 0xF0F0F0F0F0F0F0F0, three = 0x3030303030303030, six = 0x0606060606060606;
  std::size_t count = 0;
  for (;;) {
    std::uint64_t x;
    std::memcpy(&x, p + count, 8);
    const std::uint64_t other = ((x & high) ^ three) | (((x + six) & high) ^ three);
    if (other) return count + static_cast<std::size_t>(__builtin_ctzll(other)) / 8;
    count += 8;
  }
}

// Where the number at p ends, checked against JSON's grammar, or null; the bytes are followed
// by blanks of padding, which end any number. sure is whether readNumber will take it without
// reading it now: an integer of at most 18 digits, or a fraction without exponent and with at
// most 308 digits before its point (so finite).
[[gnu::always_inline]] inline const std::uint8_t* numberEnd(const std::uint8_t* p, bool& sure) {
  if (*p == '-') ++p;
  const std::uint8_t* first = p;
  if (*p == '0')
    ++p;
  else
    p += digits(p);
  if (p == first) return nullptr;
  sure = p - first <= 18;
  if (*p == '.') {
    sure = p - first <= 308;
    const std::size_t fraction = digits(++p);
    if (fraction == 0) return nullptr;
    p += fraction;
  }
  if (*p == 'e' || *p == 'E') {
    sure = false;
    ++p;
    if (*p == '+' || *p == '-') ++p;
    const std::size_t exponent = digits(p);
    if (exponent == 0) return nullptr;
    p += exponent;
  }
  return p;
}

// On-Demand reads only what it is asked for and checks only that. Every value of a note file is
// therefore read in full, the unknown ones too, so that a file is accepted exactly when the JSON
// reader of the note record accepts it. N is a Note or a NoteView.
template <class N>
class Reader {
  using Segment = typename N::Segment;
  using Exchange = typename N::Exchange;

 public:
  bool note(od::document& doc, N& n) {
    od::object root;
    if (doc.get_object().get(root)) return false;
    Slot id = Slot::absent, title = Slot::absent, created = Slot::absent, duration = Slot::absent,
         thoughts = Slot::absent, segments = Slot::absent, summary = Slot::absent, exchanges = Slot::absent;
    double createdValue = 0;
    for (auto member : root) {
      od::field f;
      std::string_view key;
      if (std::move(member).get(f) || !memberKey(f, key)) return false;
      od::value v = f.value();
      bool fine;
      if (key == "id")
        fine = uuidMember(v, n.id, id);
      else if (key == "title")
        fine = stringMember(v, n.title, title);
      else if (key == "created")
        fine = numberMember(v, createdValue, created);
      else if (key == "duration")
        fine = numberMember(v, n.duration, duration);
      else if (key == "thoughts")
        fine = stringMember(v, n.thoughts, thoughts);
      else if (key == "summary")
        fine = stringMember(v, n.summary, summary);
      else if (key == "segments")
        fine = listMember(v, n.segments, segments, &Reader::segment);
      else if (key == "exchanges")
        fine = listMember(v, n.exchanges, exchanges, &Reader::exchange);
      else
        fine = anyValue(v, 1);
      if (!fine) return false;
    }
    // Nothing but blanks after the object.
    const char* rest = nullptr;
    if (doc.current_location().get(rest) != simdjson::OUT_OF_BOUNDS) return false;
    for (Slot s : {id, title, created, duration, thoughts, segments, summary, exchanges})
      if (s != Slot::ok) return false;
    n.created = Date{createdValue};
    return true;
  }

 private:
  static bool kind(od::value& v, od::json_type& type) { return !v.type().get(type); }

  // A text without escapes is its bytes between the quotes, which the first pass has checked
  // (valid UTF-8, no control characters); only one with escapes is copied out. Either way the
  // value is taken from the reader: one merely looked at would be skipped later by counting
  // brackets, which checks nothing of what stands after it.
  static bool text(od::value& v, std::string_view& out) {
    std::string_view token = v.raw_json_token();
    const auto* end = static_cast<const char*>(memrchr(token.data(), '"', token.size()));
    if (token.size() >= 2 && end && end > token.data() &&
        !std::memchr(token.data() + 1, '\\', static_cast<std::size_t>(end - token.data() - 1))) {
      od::raw_json_string taken;
      if (v.get_raw_json_string().get(taken)) return false;
      out = std::string_view(token.data() + 1, static_cast<std::size_t>(end - token.data() - 1));
      return true;
    }
    return !v.get_string().get(out);
  }

  // A value of the wrong kind leaves its slot bad, but must still be well-formed JSON: a later
  // duplicate of the key may yet make the note good.
  template <class S>
  bool stringMember(od::value& v, S& target, Slot& slot, int depth = 1) {
    od::json_type type;
    if (!kind(v, type)) return false;
    if (type != od::json_type::string) {
      slot = Slot::bad;
      return anyValue(v, depth);
    }
    std::string_view s;
    if (!text(v, s)) return false;
    keep(target, s);
    slot = Slot::ok;
    return true;
  }

  bool uuidMember(od::value& v, Uuid& target, Slot& slot, int depth = 1) {
    od::json_type type;
    if (!kind(v, type)) return false;
    if (type != od::json_type::string) {
      slot = Slot::bad;
      return anyValue(v, depth);
    }
    std::string_view s;
    if (!text(v, s)) return false;
    auto parsed = Uuid::parse(s);
    slot = parsed ? Slot::ok : Slot::bad;
    if (parsed) target = *parsed;
    return true;
  }

  bool numberMember(od::value& v, double& target, Slot& slot, int depth = 1) {
    od::json_type type;
    if (!kind(v, type)) return false;
    if (type != od::json_type::number) {
      slot = Slot::bad;
      return anyValue(v, depth);
    }
    if (!number(v, target)) return false;
    slot = Slot::ok;
    return true;
  }

  // Numbers as the JSON reader gives them: finite, and "-0" the integer zero.
  // The token is read by our own reading: On-Demand's own gets long numbers wrong.
  static bool number(od::value& v, double& out) {
    std::string_view token = v.raw_json_token();
    token = token.substr(0, token.find_first_of(" \t\n\r,]}"));
    double checked;
    if (v.get_double().get(checked)) {
      // On-Demand refuses exponents of twenty digits and more, which the JSON reader takes (as
      // zero, or refused as infinite): such a token is checked here, and the reader skips it as
      // the one scalar it is. The bytes are padded, as numberEnd needs.
      bool sure = false;
      const auto* begin = reinterpret_cast<const std::uint8_t*>(token.data());
      if (token.empty() || numberEnd(begin, sure) != begin + token.size()) return false;
    }
    // A longer integer rounds to the same double whether read as a whole number or a decimal.
    return readNumber(token, out) || readDouble(token, out);
  }

  template <class T>
  bool listMember(od::value& v, std::vector<T>& target, Slot& slot, bool (Reader::*item)(od::value&, T&, bool&)) {
    od::json_type type;
    if (!kind(v, type)) return false;
    if (type != od::json_type::array) {
      slot = Slot::bad;
      return anyValue(v, 1);
    }
    od::array list;
    if (v.get_array().get(list)) return false;
    // Elements of an earlier note are reused, so their texts keep their memory.
    std::size_t used = 0;
    bool good = true;
    for (auto element : list) {
      od::value e;
      if (std::move(element).get(e) || !kind(e, type)) return false;
      if (type == od::json_type::object) {
        if (used == target.size()) target.emplace_back();
        if (!(this->*item)(e, target[used++], good)) return false;
      } else {
        good = false;
        if (!anyValue(e, 2)) return false;
      }
    }
    target.resize(used);
    slot = good ? Slot::ok : Slot::bad;
    return true;
  }

  // Members of an element of a list: the note, the list and the element hold them.
  static constexpr int kElementDepth = 3;

  bool segment(od::value& v, Segment& s, bool& good) {
    od::object object;
    if (v.get_object().get(object)) return false;
    forgetStartText(s);
    Slot start = Slot::absent, source = Slot::absent, words = Slot::absent;
    for (auto member : object) {
      od::field f;
      std::string_view key;
      if (std::move(member).get(f) || !memberKey(f, key)) return false;
      od::value value = f.value();
      bool fine;
      if (key == "start") {
        fine = numberMember(value, s.start, start, kElementDepth);
      } else if (key == "text") {
        fine = stringMember(value, s.text, words, kElementDepth);
      } else if (key == "source") {
        od::json_type type;
        if (!kind(value, type)) return false;
        if (type == od::json_type::string) {
          std::string_view raw;
          if (!text(value, raw)) return false;
          auto parsed = noteSourceFromRaw(raw);
          source = parsed ? Slot::ok : Slot::bad;
          if (parsed) s.source = *parsed;
          fine = true;
        } else {
          source = Slot::bad;
          fine = anyValue(value, kElementDepth);
        }
      } else {
        fine = anyValue(value, kElementDepth);
      }
      if (!fine) return false;
    }
    if (start != Slot::ok || source != Slot::ok || words != Slot::ok) good = false;
    return true;
  }

  bool exchange(od::value& v, Exchange& e, bool& good) {
    od::object object;
    if (v.get_object().get(object)) return false;
    Slot id = Slot::absent, question = Slot::absent, answer = Slot::absent;
    for (auto member : object) {
      od::field f;
      std::string_view key;
      if (std::move(member).get(f) || !memberKey(f, key)) return false;
      od::value value = f.value();
      bool fine;
      if (key == "id")
        fine = uuidMember(value, e.id, id, kElementDepth);
      else if (key == "question")
        fine = stringMember(value, e.question, question, kElementDepth);
      else if (key == "answer")
        fine = stringMember(value, e.answer, answer, kElementDepth);
      else
        fine = anyValue(value, kElementDepth);
      if (!fine) return false;
    }
    if (id != Slot::ok || question != Slot::ok || answer != Slot::ok) good = false;
    return true;
  }

  // A key without escapes is its bytes up to the closing quote; only others are unescaped.
  static bool memberKey(od::field& f, std::string_view& key) {
    const char* raw = f.key().raw();
    const char* end = static_cast<const char*>(std::memchr(raw, '"', 16));
    if (end && !std::memchr(raw, '\\', static_cast<std::size_t>(end - raw))) {
      key = std::string_view(raw, static_cast<std::size_t>(end - raw));
      return true;
    }
    return !f.unescaped_key().get(key);
  }

  // Any value, read in full and kept nowhere; depth is the number of containers around it,
  // and no more than json::kMaxDepth containers nest, as in the JSON reader.
  static bool anyValue(od::value& v, int depth) {
    od::json_type type;
    if (!kind(v, type)) return false;
    switch (type) {
      case od::json_type::object: {
        if (depth >= json::kMaxDepth) return false;
        od::object object;
        if (v.get_object().get(object)) return false;
        for (auto member : object) {
          od::field f;
          std::string_view key;
          if (std::move(member).get(f) || !memberKey(f, key)) return false;
          od::value inner = f.value();
          if (!anyValue(inner, depth + 1)) return false;
        }
        return true;
      }
      case od::json_type::array: {
        if (depth >= json::kMaxDepth) return false;
        od::array list;
        if (v.get_array().get(list)) return false;
        for (auto element : list) {
          od::value inner;
          if (std::move(element).get(inner) || !anyValue(inner, depth + 1)) return false;
        }
        return true;
      }
      case od::json_type::string: {
        std::string_view ignored;
        return text(v, ignored);
      }
      case od::json_type::number: {
        double ignored;
        return number(v, ignored);
      }
      case od::json_type::boolean: {
        bool ignored;
        return !v.get_bool().get(ignored);
      }
      case od::json_type::null: {
        bool isNull = false;
        return !v.is_null().get(isNull) && isNull;
      }
    }
    return false;
  }
};

// The common case the quick way: simdjson's DOM parser checks the whole file in both of its
// passes with the kernels best for the processor; the record's fields are then picked from its
// tape. It is held to fewer levels than the JSON reader allows, and whatever it refuses (deep
// files, integers beyond 64 bits, damaged files) goes to the On-Demand reader above, which
// decides exactly.
namespace dom = simdjson::dom;
constexpr std::size_t kTapeDepth = 500;
static_assert(kTapeDepth < static_cast<std::size_t>(json::kMaxDepth));

// The quickest way, for files as the note store writes them: simdjson's first pass finds every
// token with the processor's best kernel (checking UTF-8, control characters and where texts
// begin and end), and the record's fields are read straight off those tokens, with no tape and
// no copy of texts without escapes. Anything it is not sure of (a key with escapes, a number it
// cannot read exactly, deep nesting, any fault, a file that is no note) is left to the readers
// above, which decide; so what it accepts, they accept with the same note.
template <class N>
class TokenReader {
  using Segment = typename N::Segment;
  using Exchange = typename N::Exchange;

 public:
  // pass has just run simdjson's first pass over the bytes; scratch has room for the bytes and
  // a few blocks more, for texts with escapes.
  TokenReader(const simdjson::internal::dom_parser_implementation& pass, const std::uint8_t* bytes, std::size_t size,
              std::uint8_t* scratch)
      : m_pass(pass),
        m_bytes(bytes),
        m_size(size),
        m_tokens(pass.structural_indexes.get()),
        m_count(pass.n_structural_indexes),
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
    std::uint8_t* end = m_pass.parse_string(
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

  const simdjson::internal::dom_parser_implementation& m_pass;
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

// The quickest way of all, for files exactly as the note store writes them (members sorted, two
// blanks of indent, one member a line): the file is read once from start to end against that
// layout, with no token list. simdjson checks the whole file's UTF-8 first, with the processor's
// best kernel; texts are scanned here for their closing quote, escapes and control characters,
// sixteen bytes at a time, and texts with escapes go through simdjson's own string reader. Any
// byte that is not where the layout has it leaves the file to the readers above, so what this
// takes is a note the others take alike.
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
  StoredReader(const simdjson::internal::dom_parser_implementation& pass, const std::uint8_t* bytes, std::size_t size,
               std::uint8_t* scratch)
      : m_pass(pass), m_at(bytes), m_end(bytes + size), m_scratch(scratch) {}

  bool note(N& n) {
    double created = 0;
    if (!literal<"{\n  \"created\": ">() || !number(created) || !literal<",\n  \"duration\": ">() ||
        !number(n.duration) || !literal<",\n  \"exchanges\": [">())
      return false;
    if (!list(n.exchanges, &StoredReader::exchange)) return false;
    std::string_view id;
    if (!literal<",\n  \"id\": \"">() || !text(id)) return false;
    auto uuid = Uuid::parse(id);
    if (!uuid) return false;
    n.id = *uuid;
    if (!literal<",\n  \"segments\": [">() || !list(n.segments, &StoredReader::segment)) return false;
    std::string_view summary, thoughts, title;
    if (!literal<",\n  \"summary\": \"">() || !text(summary) || !literal<",\n  \"thoughts\": \"">() || !text(thoughts) ||
        !literal<",\n  \"title\": \"">() || !text(title) || !literal<"\n}">())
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
  // Whether the next bytes are word; they are taken. Compared in loads of eight bytes against
  // constants; the padding gives room past the end for the last load.
  template <Literal Word>
  bool literal() {
    constexpr std::size_t n = Word.size, loads = (n + 7) / 8;
    if (static_cast<std::size_t>(m_end - m_at) < n) return false;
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
      if (special >= m_end) return false;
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
    std::uint8_t* end = m_pass.parse_string(open, m_scratch + m_used);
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

  bool segment(Segment& s) {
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
    if constexpr (std::is_same_v<Segment, NoteView::Segment>) {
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

  bool exchange(Exchange& e) {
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

  const simdjson::internal::dom_parser_implementation& m_pass;
  const std::uint8_t* m_at;
  const std::uint8_t* m_end;
  std::uint8_t* m_scratch;
  std::size_t m_used = 0;
};

template <class N>
class TapeReader {
  using Segment = typename N::Segment;
  using Exchange = typename N::Exchange;

 public:
  static bool note(dom::element root, N& n) {
    dom::object object;
    if (root.get_object().get(object)) return false;
    Slot id = Slot::absent, title = Slot::absent, created = Slot::absent, duration = Slot::absent,
         thoughts = Slot::absent, segments = Slot::absent, summary = Slot::absent, exchanges = Slot::absent;
    double createdValue = 0;
    for (auto [key, value] : object) {
      if (key == "id")
        uuid(value, n.id, id);
      else if (key == "title")
        text(value, n.title, title);
      else if (key == "created")
        number(value, createdValue, created);
      else if (key == "duration")
        number(value, n.duration, duration);
      else if (key == "thoughts")
        text(value, n.thoughts, thoughts);
      else if (key == "summary")
        text(value, n.summary, summary);
      else if (key == "segments")
        list(value, n.segments, segments, &TapeReader::segment);
      else if (key == "exchanges")
        list(value, n.exchanges, exchanges, &TapeReader::exchange);
    }
    for (Slot s : {id, title, created, duration, thoughts, segments, summary, exchanges})
      if (s != Slot::ok) return false;
    n.created = Date{createdValue};
    return true;
  }

 private:
  template <class S>
  static void text(dom::element v, S& target, Slot& slot) {
    std::string_view s;
    if (v.get_string().get(s)) {
      slot = Slot::bad;
      return;
    }
    keep(target, s);
    slot = Slot::ok;
  }

  static void uuid(dom::element v, Uuid& target, Slot& slot) {
    std::string_view s;
    auto parsed = v.get_string().get(s) ? std::nullopt : Uuid::parse(s);
    slot = parsed ? Slot::ok : Slot::bad;
    if (parsed) target = *parsed;
  }

  // Integers are numbers too; "-0" is the integer zero, as in the JSON reader.
  static void number(dom::element v, double& target, Slot& slot) {
    if (!v.is_number() || v.get_double().get(target) || !std::isfinite(target)) {
      slot = Slot::bad;
      return;
    }
    if (!v.is_double() && target == 0) target = 0;
    slot = Slot::ok;
  }

  template <class T>
  static void list(dom::element v, std::vector<T>& target, Slot& slot, bool (*item)(dom::object, T&)) {
    dom::array array;
    if (v.get_array().get(array)) {
      slot = Slot::bad;
      return;
    }
    std::size_t used = 0;
    bool good = true;
    for (dom::element e : array) {
      dom::object object;
      if (e.get_object().get(object)) {
        good = false;
        continue;
      }
      if (used == target.size()) target.emplace_back();
      if (!item(object, target[used++])) good = false;
    }
    target.resize(used);
    slot = good ? Slot::ok : Slot::bad;
  }

  static bool segment(dom::object object, Segment& s) {
    forgetStartText(s);
    Slot start = Slot::absent, source = Slot::absent, words = Slot::absent;
    for (auto [key, value] : object) {
      if (key == "start") {
        number(value, s.start, start);
      } else if (key == "text") {
        text(value, s.text, words);
      } else if (key == "source") {
        std::string_view raw;
        auto parsed = value.get_string().get(raw) ? std::nullopt : noteSourceFromRaw(raw);
        source = parsed ? Slot::ok : Slot::bad;
        if (parsed) s.source = *parsed;
      }
    }
    return start == Slot::ok && source == Slot::ok && words == Slot::ok;
  }

  static bool exchange(dom::object object, Exchange& e) {
    Slot id = Slot::absent, question = Slot::absent, answer = Slot::absent;
    for (auto [key, value] : object) {
      if (key == "id")
        uuid(value, e.id, id);
      else if (key == "question")
        text(value, e.question, question);
      else if (key == "answer")
        text(value, e.answer, answer);
    }
    return id == Slot::ok && question == Slot::ok && answer == Slot::ok;
  }
};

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
  simdjson::internal::dom_parser_implementation* pass = tape.implementation.get();
  if (!pass || !simdjson::validate_utf8(bytes.data(), bytes.size())) return false;
  return StoredReader<N>(*pass, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                         threadScratch(bytes.size()))
      .note(note);
}

// The token reader's way; false leaves the file to the others.
template <class N>
bool decodeByTokens(std::string_view bytes, dom::parser& tape, N& note) {
  simdjson::internal::dom_parser_implementation* pass = tape.implementation.get();
  if (!pass) return false;
  if (pass->capacity() < bytes.size() && pass->allocate(bytes.size(), pass->max_depth()) != simdjson::SUCCESS)
    return false;
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  if (pass->stage1(data, bytes.size(), simdjson::stage1_mode::regular) != simdjson::SUCCESS) return false;
  // One token more, at the end of the bytes, where the padding begins (the first pass leaves
  // room for it).
  pass->structural_indexes[pass->n_structural_indexes] = static_cast<std::uint32_t>(bytes.size());
  return TokenReader<N>(*pass, data, bytes.size(), threadScratch(bytes.size())).note(note);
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
    return TapeReader<N>::note(root, note);
  od::document doc;
  if (threadParser().iterate(bytes.data(), bytes.size(), capacity).get(doc)) return false;
  return Reader<N>().note(doc, note);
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

std::optional<std::string_view> NoteDecoder::readPadded(const std::filesystem::path& file, std::string& buffer) {
  // A link in the notes folder could hand out any file the user can read: never followed.
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > Note::kMaxFileBytes) {
    ::close(fd);
    return std::nullopt;
  }
  // A file that grows while it is read is read to its end, within the bound.
  std::size_t room = static_cast<std::size_t>(st.st_size) + 1;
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
