#include "core/NoteDecoderReaders.h"

namespace vuro::notedecoder {
namespace {

namespace dom = simdjson::dom;

// The common case the quick way: simdjson's DOM parser checks the whole file in both of its
// passes with the kernels best for the processor; the record's fields are then picked from its
// tape. It is held to fewer levels than the JSON reader allows, and whatever it refuses (deep
// files, integers beyond 64 bits, damaged files) goes to the On-Demand reader, which
// decides exactly.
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

}  // namespace

template <class N>
bool readTape(dom::element root, N& note) {
  return TapeReader<N>::note(root, note);
}

template bool readTape(dom::element, Note&);
template bool readTape(dom::element, NoteView&);

}  // namespace vuro::notedecoder
