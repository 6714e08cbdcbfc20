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

// On-Demand reads only what it is asked for and checks only that. Every value of a note file is
// therefore read in full, the unknown ones too, so that a file is accepted exactly when the JSON
// reader of the note record accepts it.
class Reader {
 public:
  bool note(od::document& doc, Note& n) {
    od::object root;
    if (doc.get_object().get(root)) return false;
    Slot id = Slot::absent, title = Slot::absent, created = Slot::absent, duration = Slot::absent,
         thoughts = Slot::absent, segments = Slot::absent, summary = Slot::absent, exchanges = Slot::absent;
    double createdValue = 0;
    for (auto member : root) {
      od::field f;
      std::string_view key;
      if (std::move(member).get(f) || f.unescaped_key().get(key)) return false;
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

  // A value of the wrong kind leaves its slot bad, but must still be well-formed JSON: a later
  // duplicate of the key may yet make the note good.
  bool stringMember(od::value& v, std::string& target, Slot& slot) {
    od::json_type type;
    if (!kind(v, type)) return false;
    if (type != od::json_type::string) {
      slot = Slot::bad;
      return anyValue(v, 1);
    }
    std::string_view s;
    if (v.get_string().get(s)) return false;
    target.assign(s.data(), s.size());
    slot = Slot::ok;
    return true;
  }

  bool uuidMember(od::value& v, Uuid& target, Slot& slot) {
    od::json_type type;
    if (!kind(v, type)) return false;
    if (type != od::json_type::string) {
      slot = Slot::bad;
      return anyValue(v, 1);
    }
    std::string_view s;
    if (v.get_string().get(s)) return false;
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

  bool segment(od::value& v, Note::Segment& s, bool& good) {
    od::object object;
    if (v.get_object().get(object)) return false;
    Slot start = Slot::absent, source = Slot::absent, text = Slot::absent;
    for (auto member : object) {
      od::field f;
      std::string_view key;
      if (std::move(member).get(f) || f.unescaped_key().get(key)) return false;
      od::value value = f.value();
      bool fine;
      if (key == "start") {
        fine = numberMember(value, s.start, start, kElementDepth);
      } else if (key == "text") {
        od::json_type type;
        if (!kind(value, type)) return false;
        if (type == od::json_type::string) {
          std::string_view t;
          if (value.get_string().get(t)) return false;
          s.text.assign(t.data(), t.size());
          text = Slot::ok;
          fine = true;
        } else {
          text = Slot::bad;
          fine = anyValue(value, kElementDepth);
        }
      } else if (key == "source") {
        od::json_type type;
        if (!kind(value, type)) return false;
        if (type == od::json_type::string) {
          std::string_view raw;
          if (value.get_string().get(raw)) return false;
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
    if (start != Slot::ok || source != Slot::ok || text != Slot::ok) good = false;
    return true;
  }

  bool exchange(od::value& v, Note::Exchange& e, bool& good) {
    od::object object;
    if (v.get_object().get(object)) return false;
    Slot id = Slot::absent, question = Slot::absent, answer = Slot::absent;
    for (auto member : object) {
      od::field f;
      std::string_view key;
      if (std::move(member).get(f) || f.unescaped_key().get(key)) return false;
      od::value value = f.value();
      bool fine;
      od::json_type type;
      if (!kind(value, type)) return false;
      if (key == "id" || key == "question" || key == "answer") {
        Slot& slot = key == "id" ? id : key == "question" ? question : answer;
        if (type != od::json_type::string) {
          slot = Slot::bad;
          fine = anyValue(value, kElementDepth);
        } else {
          std::string_view t;
          if (value.get_string().get(t)) return false;
          if (key == "id") {
            auto parsed = Uuid::parse(t);
            slot = parsed ? Slot::ok : Slot::bad;
            if (parsed) e.id = *parsed;
          } else {
            (key == "question" ? e.question : e.answer).assign(t.data(), t.size());
            slot = Slot::ok;
          }
          fine = true;
        }
      } else {
        fine = anyValue(value, kElementDepth);
      }
      if (!fine) return false;
    }
    if (id != Slot::ok || question != Slot::ok || answer != Slot::ok) good = false;
    return true;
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
          if (std::move(member).get(f) || f.unescaped_key().get(key)) return false;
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
        return !v.get_string().get(ignored);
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

od::parser& threadParser() {
  thread_local od::parser parser;
  return parser;
}

bool decodePaddedBytes(std::string_view bytes, std::size_t capacity, Note& note) {
  // The JSON reader skips a byte order mark at the very start.
  if (bytes.size() >= 3 && std::memcmp(bytes.data(), "\xEF\xBB\xBF", 3) == 0) {
    bytes.remove_prefix(3);
    capacity -= 3;
  }
  od::document doc;
  if (threadParser().iterate(bytes.data(), bytes.size(), capacity).get(doc)) return false;
  return Reader().note(doc, note);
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

std::optional<Note> NoteDecoder::decode(std::string_view bytes) {
  Note note;
  if (!decodeInto(bytes, note)) return std::nullopt;
  return note;
}

}  // namespace vuro
