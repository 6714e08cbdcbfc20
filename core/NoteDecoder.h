#pragma once
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Note.h"

namespace vuro {

// A note read in place: its texts are views into the decoded bytes (or into the decoder's own
// memory for texts with escapes), good until the bytes go or the thread decodes again.
struct NoteView {
  struct Segment {
    double start = 0;  // unless startText holds it
    // The start as written in the file, read only when it is asked for: most notes a search
    // reads never show a segment's time.
    std::string_view startText;
    Note::Source source = Note::Source::me;
    std::string_view text;
    // The start in seconds, as start would hold it.
    double seconds() const;
  };
  struct Exchange {
    Uuid id;
    std::string_view question;
    std::string_view answer;
  };
  Uuid id;
  std::string_view title;
  Date created;
  double duration = 0;
  std::string_view thoughts;
  std::vector<Segment> segments;
  std::string_view summary;
  std::vector<Exchange> exchanges;
};

// Decodes a note file straight from its bytes with simdjson (its first pass and a reader of our
// own over the tokens it finds, its DOM parser and its On-Demand reader for whatever that leaves),
// several times faster than building a JSON tree first. It accepts exactly the files that Note::fromFileText
// accepts, with the same result: strict JSON (valid UTF-8, paired surrogates, finite numbers, the
// last of duplicate keys wins, at most json::kMaxDepth containers) and every key of the record
// present with its kind.
class NoteDecoder {
 public:
  NoteDecoder() = delete;
  // Bytes the reader may look at past the end of the text (never beyond them).
  static constexpr std::size_t kPadding = 64;

  static std::optional<Note> decode(std::string_view bytes);
  // The same into an existing note, reusing its memory; on false the note holds anything.
  static bool decodeInto(std::string_view bytes, Note& note);
  // The same without a copy, for bytes followed by kPadding spaces.
  static bool decodePaddedInto(std::string_view bytes, Note& note);
  // The same, the texts left where they are.
  static bool decodePaddedView(std::string_view bytes, NoteView& note);
  // Reads a regular file whole into buffer, reusing its memory, followed by kPadding spaces;
  // never blocks on a FIFO and never follows a symbolic link. The file's bytes; none when it cannot be read or is
  // larger than Note::kMaxFileBytes.
  static std::optional<std::string_view> readPadded(const std::filesystem::path& file, std::string& buffer);
  // A regular file that decodes as a note; anything else gives nothing.
  static std::optional<Note> readFile(const std::filesystem::path& file);

  // What reads a note's transcript as it goes: each segment, its text good only during the call,
  // and `restart`, after which the segments given so far no longer count (a later "segments"
  // member of the same file wins). Either may be empty.
  struct Transcript {
    std::function<void(const NoteView::Segment&)> segment;
    std::function<void()> restart;
  };
  enum class Pieces {
    note,     // a note, in rest and transcript
    none,     // no note: not readable or not decoding
    tooLong,  // a text (or run of blanks) longer than the reader may hold, or more of the texts
              // besides the transcript in all: read it whole
  };
  // Bytes of one text, or of whatever stands between two values, that a reader in pieces holds
  // at most; and of all the texts it keeps besides the transcript (title, summary, typed notes,
  // questions and answers).
  static constexpr std::size_t kLongestPiece = 8u << 20;
  // Reads a file as readFile does, with the same outcome, but in pieces of a small buffer, so
  // that a file of any size costs that buffer and its shorter texts, not its bytes and its
  // transcript: the segments go to `transcript` while they are read, and `rest` gets the note
  // without them. Unless it gives note, whatever `transcript` got does not count.
  static Pieces readInPieces(const std::filesystem::path& file, Note& rest, const Transcript& transcript,
                             std::size_t longest = kLongestPiece);
  // The same over bytes in memory, handed over `piece` bytes at a time. For tests.
  static Pieces decodeInPieces(std::string_view bytes, std::size_t piece, Note& rest, const Transcript& transcript,
                               std::size_t longest = kLongestPiece);
  // Only the reader in pieces of files exactly in the layout the note store writes; false also
  // when it cannot tell. For tests.
  static Pieces decodeInPiecesStored(std::string_view bytes, std::size_t piece, Note& rest,
                                     const Transcript& transcript, std::size_t longest = kLongestPiece);
  // Only the quickest of its readers, which takes the files the note store writes and leaves
  // anything unusual to the others: false also when it cannot tell. For tests.
  static bool decodePaddedViewByTokens(std::string_view bytes, NoteView& note);
  // Only the reader of files exactly in the layout the note store writes; false also when it
  // cannot tell. For tests.
  static bool decodePaddedViewStored(std::string_view bytes, NoteView& note);
};

}  // namespace vuro
