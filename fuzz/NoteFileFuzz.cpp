// Note files: the notes server's quick decoder must agree with the tree decoder on every file.
#include <cmath>

#include "core/Note.h"
#include "FuzzSupport.h"
#include "mcp/MCPServer.h"
#include "core/NoteDecoder.h"

using namespace vuro;

namespace {

// Texts byte for byte (Note's own == compares them under canonical equivalence), numbers by
// value: -0 is written as an integer and reads back as 0.
bool sameNumber(double a, double b) { return a == b; }

bool same(const Note& a, const Note& b) {
  if (a.id != b.id || a.title != b.title || !sameNumber(a.created.secondsSinceReference, b.created.secondsSinceReference) ||
      !sameNumber(a.duration, b.duration) || a.thoughts != b.thoughts || a.summary != b.summary ||
      a.segments.size() != b.segments.size() || a.exchanges.size() != b.exchanges.size())
    return false;
  for (std::size_t i = 0; i < a.segments.size(); ++i) {
    const auto &x = a.segments[i], &y = b.segments[i];
    if (!sameNumber(x.start, y.start) || x.source != y.source || x.text != y.text) return false;
  }
  for (std::size_t i = 0; i < a.exchanges.size(); ++i) {
    const auto &x = a.exchanges[i], &y = b.exchanges[i];
    if (x.id != y.id || x.question != y.question || x.answer != y.answer) return false;
  }
  return true;
}

bool sameView(const Note& a, const NoteView& b) {
  if (a.id != b.id || a.title != b.title || a.created != b.created || !sameNumber(a.duration, b.duration) ||
      a.thoughts != b.thoughts || a.summary != b.summary || a.segments.size() != b.segments.size() ||
      a.exchanges.size() != b.exchanges.size())
    return false;
  for (std::size_t i = 0; i < a.segments.size(); ++i) {
    const auto &x = a.segments[i];
    const auto &y = b.segments[i];
    if (!sameNumber(x.start, y.seconds()) || std::signbit(x.start) != std::signbit(y.seconds()) ||
        x.source != y.source || x.text != y.text)
      return false;
  }
  for (std::size_t i = 0; i < a.exchanges.size(); ++i) {
    const auto &x = a.exchanges[i];
    const auto &y = b.exchanges[i];
    if (x.id != y.id || x.question != y.question || x.answer != y.answer) return false;
  }
  return true;
}

// A note with content in every field, for decodeInto to reuse.
Note used() {
  Note n;
  n.title = "an earlier note with a long title";
  n.thoughts = "typed notes";
  n.summary = "summary";
  for (int i = 0; i < 4; ++i) {
    n.segments.push_back({static_cast<double>(i), i % 2 ? Note::Source::them : Note::Source::me, "words"});
    n.exchanges.push_back({Uuid::random(), "question", "answer"});
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text(data, size);
  auto tree = Note::fromFileText(text);
  auto quick = NoteDecoder::decode(text);
  VURO_FUZZ_CHECK(tree.ok() == quick.has_value());
  static const Note earlier = used();
  Note reused = earlier;
  const bool into = NoteDecoder::decodeInto(text, reused);
  VURO_FUZZ_CHECK(into == tree.ok());
  // The quickest readers may leave a file to the others; what they take, they take alike.
  static std::string padded;
  padded.assign(text.data(), text.size());
  padded.append(NoteDecoder::kPadding, ' ');
  static NoteView view;
  if (NoteDecoder::decodePaddedViewByTokens(std::string_view(padded.data(), text.size()), view)) {
    VURO_FUZZ_CHECK(tree.ok());
    VURO_FUZZ_CHECK(sameView(*tree, view));
  }
  if (NoteDecoder::decodePaddedViewStored(std::string_view(padded.data(), text.size()), view)) {
    VURO_FUZZ_CHECK(tree.ok());
    VURO_FUZZ_CHECK(sameView(*tree, view));
  }
  // Read in pieces, of a size the input picks: the same note, its segments handed over.
  const std::size_t piece = 1 + size % 61;
  std::vector<Note::Segment> segments;
  const NoteDecoder::Transcript transcript{
      [&](const NoteView::Segment& s) { segments.push_back({s.seconds(), s.source, std::string(s.text)}); },
      [&] { segments.clear(); }};
  Note pieces;
  VURO_FUZZ_CHECK((NoteDecoder::decodeInPieces(text, piece, pieces, transcript) == NoteDecoder::Pieces::note) == tree.ok());
  if (tree) {
    pieces.segments = std::move(segments);
    VURO_FUZZ_CHECK(same(*tree, pieces));
  }
  segments.clear();
  if (NoteDecoder::decodeInPiecesStored(text, piece, pieces, transcript) == NoteDecoder::Pieces::note) {
    VURO_FUZZ_CHECK(tree.ok());
    pieces.segments = std::move(segments);
    VURO_FUZZ_CHECK(same(*tree, pieces));
  }
  if (!tree) return 0;
  VURO_FUZZ_CHECK(same(*tree, *quick));
  VURO_FUZZ_CHECK(same(*tree, reused));
  // Whatever a file holds, the notes server can show it.
  VURO_FUZZ_CHECK(json::write(MCPServer::heading(*tree)).ok());
  std::vector<std::string> lines;
  for (const auto& segment : tree->segments) lines.push_back(Note::clock(segment.start) + " " + segment.text);
  VURO_FUZZ_CHECK(MCPServer::pages(lines).size() <= lines.size());
  VURO_FUZZ_CHECK(!tree->displayTitle().empty());
  (void)tree->transcriptText();
  // What was read is written back and reads the same again.
  auto written = tree->fileText();
  VURO_FUZZ_CHECK(written.ok());
  auto again = Note::fromFileText(*written);
  VURO_FUZZ_CHECK(again.ok());
  VURO_FUZZ_CHECK(same(*tree, *again));
  auto quickAgain = NoteDecoder::decode(*written);
  VURO_FUZZ_CHECK(quickAgain.has_value());
  VURO_FUZZ_CHECK(same(*tree, *quickAgain));
  return 0;
}
