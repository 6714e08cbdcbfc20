#include "core/NoteDecoderReaders.h"

namespace vuro::notedecoder {
namespace {

namespace od = simdjson::ondemand;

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

}  // namespace

template <class N>
bool readOnDemand(od::document& doc, N& note) {
  return Reader<N>().note(doc, note);
}

template bool readOnDemand(od::document&, Note&);
template bool readOnDemand(od::document&, NoteView&);

}  // namespace vuro::notedecoder
