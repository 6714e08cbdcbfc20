#pragma once
// What the note decoder's readers share: the record's shapes, the number grammar, and each
// reader's entry. Internal to the decoder.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

#include <simdjson.h>

#include "core/NoteDecoder.h"
#include "core/SimdjsonPass.h"

namespace vuro::notedecoder {

// What the last occurrence of a required key held.
enum class Slot { absent, bad, ok };

inline void keep(std::string& target, std::string_view text) { target.assign(text.data(), text.size()); }
inline void keep(std::string_view& target, std::string_view text) { target = text; }

// A segment read in place may have kept its start as written by an earlier decode.
inline void forgetStartText(Note::Segment&) {}
inline void forgetStartText(NoteView::Segment& s) { s.startText = {}; }

// A number token checked against JSON's grammar, correctly rounded whatever its length, as the
// tree reader reads it. False when not finite.
inline bool readDouble(std::string_view token, double& out) {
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
inline bool readNumber(std::string_view token, double& out) {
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

// A regular file within Note::kMaxFileBytes opened for reading, its size in size; -1 for
// anything else. Never blocks on a FIFO and never follows a symbolic link.
int openNoteFile(const std::filesystem::path& file, std::uint64_t& size);

// The bytes of a file that a reader in pieces has in hand, [at, end), followed by kPadding blanks.
class Window {
 public:
  virtual ~Window() = default;
  // Keeps the bytes from at on and adds the file's next ones after them, the window growing when
  // at is where it starts and it is full; at and end are set anew. False at the file's end or on
  // a failed read, at and end then holding what was kept.
  virtual bool more(const std::uint8_t*& at, const std::uint8_t*& end) = 0;
  // Room for the texts with escapes of one step: the window's size, and a block past it.
  virtual std::uint8_t* scratch() = 0;
  // At the file's end: whether every byte was read and is valid UTF-8.
  virtual bool whole() const = 0;
};

// Each reader returns false for a file it refuses or cannot tell about; the chain then asks the
// next. N is a Note or a NoteView; each is instantiated for both.

// Files exactly in the layout the note store writes, read once from start to end.
template <class N>
bool readStored(std::string_view bytes, const FirstPass& pass, std::uint8_t* scratch, N& note);
// The same through a window on the file, segments handed to transcript as they are read. False
// with keptTooMuch set when the texts besides the transcript pass keptLimit bytes in all.
bool readStoredInPieces(Window& window, const FirstPass& pass, Note& rest, const NoteDecoder::Transcript& transcript,
                        std::size_t keptLimit, bool& keptTooMuch);
// Files as the note store writes them, read off the first pass's tokens (pass has run over bytes).
template <class N>
bool readTokens(std::string_view bytes, const FirstPass& pass, std::uint8_t* scratch, N& note);
// Any file the DOM parser took.
template <class N>
bool readTape(simdjson::dom::element root, N& note);
// Any file at all; decides exactly.
template <class N>
bool readOnDemand(simdjson::ondemand::document& doc, N& note);

}  // namespace vuro::notedecoder
