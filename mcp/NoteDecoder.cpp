#include "mcp/NoteDecoder.h"

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <simdjson.h>

namespace vuro {
namespace {

namespace od = simdjson::ondemand;
static_assert(NoteDecoder::kPadding >= simdjson::SIMDJSON_PADDING);

// What the last occurrence of a required key held.
enum class Slot { absent, bad, ok };

void keep(std::string& target, std::string_view text) { target.assign(text.data(), text.size()); }
void keep(std::string_view& target, std::string_view text) { target = text; }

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
  // (valid UTF-8, no control characters); only one with escapes is copied out.
  static bool text(od::value& v, std::string_view& out) {
    std::string_view token = v.raw_json_token();
    const auto* end = static_cast<const char*>(memrchr(token.data(), '"', token.size()));
    if (token.size() >= 2 && end && end > token.data() &&
        !std::memchr(token.data() + 1, '\\', static_cast<std::size_t>(end - token.data() - 1))) {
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
  static bool number(od::value& v, double& out) {
    if (v.get_double().get(out) || !std::isfinite(out)) return false;
    if (out == 0 && v.raw_json_token().find_first_of(".eE") == std::string_view::npos) out = 0;
    return true;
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

template <class N>
bool decodePaddedBytes(std::string_view bytes, std::size_t capacity, N& note) {
  // The JSON reader skips a byte order mark at the very start.
  if (bytes.size() >= 3 && std::memcmp(bytes.data(), "\xEF\xBB\xBF", 3) == 0) {
    bytes.remove_prefix(3);
    capacity -= 3;
  }
  dom::element root;
  dom::parser& tape = threadTapeParser();
  if (tape.max_depth() == kTapeDepth && !tape.parse(bytes.data(), bytes.size(), false).get(root))
    return TapeReader<N>::note(root, note);
  od::document doc;
  if (threadParser().iterate(bytes.data(), bytes.size(), capacity).get(doc)) return false;
  return Reader<N>().note(doc, note);
}

}  // namespace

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

}  // namespace vuro
