#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "core/Note.h"
#include "core/NoteDecoder.h"

namespace vuro {

// The notes folder as the server reads it on every call: the same files, the same decoding and
// the same order as Note::readAll, read on several threads so that large folders stay quick.
class NoteFolder {
 public:
  NoteFolder() = delete;

  // Files whose extension is exactly "json" (hidden ones too), sorted by name; none when the
  // folder is missing or unreadable.
  static std::vector<std::filesystem::path> files();
  // A regular file that decodes as a note; anything else gives nothing.
  static std::optional<Note> read(const std::filesystem::path& file);
  // What the threads of forEach may hold at once of files and the notes read from them; a file
  // whose share is larger is read alone.
  static constexpr std::size_t kMemoryBudget = 192u << 20;

  // Files larger than this are read in pieces, their segments handed over one at a time
  // (NoteDecoder::readInPieces); only one with a text too long for that is read whole after all.
  static constexpr std::size_t kWholeFileBytes = 32u << 20;
  // What reading a file in pieces counts against the budget: its window with the scratch, up to
  // three times the longest piece while it grows, and the texts besides the transcript, at most
  // one longest piece in all (a file with more is read whole, at its size).
  static constexpr std::size_t kPiecesCost = 4 * NoteDecoder::kLongestPiece;
  // The size above which files are read in pieces, kWholeFileBytes unless a test sets another.
  static std::size_t wholeFileBytes();
  static void setWholeFileBytes(std::size_t bytes);

  // A segment of the note at an index, from a file read in pieces, its text good only during the
  // call; and the restart of that note's segments (see NoteDecoder::Transcript).
  struct Transcript {
    std::function<void(std::size_t, const NoteView::Segment&)> segment;
    std::function<void(std::size_t)> restart;
  };

  // Reads every file and calls visit(index, note) for each that decodes, from worker threads,
  // each index once. visit must only touch state of its own index and must not keep the note or
  // its texts, whose memory is reused for the next file. A file whose bytes wanted refuses is not
  // decoded.
  // A file read in pieces comes to visit without its segments, which went to `transcript` before,
  // from the same thread; none of them count when visit is not called for that index.
  // Its threads hold no more than `budget` bytes at once between them (see kMemoryBudget).
  static void forEach(const std::vector<std::filesystem::path>& files,
                      const std::function<void(std::size_t, const NoteView&)>& visit,
                      const std::function<bool(std::string_view)>& wanted = {}, std::size_t budget = kMemoryBudget,
                      const Transcript& transcript = {});
  // What forEach counts for reading a file of this size: its bytes and the note read in place.
  static std::size_t costOf(std::uint64_t fileBytes);
  // A note without segments as a note read in place, its texts in `note`.
  static NoteView viewOf(const Note& note);
  // Newest first; equal creation times keep the order of the file names.
  static bool newerFirst(Date a, std::size_t indexA, Date b, std::size_t indexB) {
    return a != b ? a > b : indexA < indexB;
  }
};

}  // namespace vuro
