#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "core/Date.h"
#include "core/Json.h"
#include "core/Result.h"
#include "core/Uuid.h"

namespace vuro {

// One meeting note: transcript, typed notes, summary and questions.
struct Note {
  enum class Source { me, them };

  struct Segment {
    double start = 0;  // seconds on the note's timeline
    Source source = Source::me;
    std::string text;
    bool operator==(const Segment& other) const;
    Json toJson() const;
    static Result<Segment> fromJson(const Json& object);
  };

  struct Exchange {
    Uuid id = Uuid::random();
    std::string question;
    std::string answer;
    bool operator==(const Exchange& other) const;
    Json toJson() const;
    static Result<Exchange> fromJson(const Json& object);
  };

  // Note files are small; anything far larger is not ours and is not read whole.
  static constexpr std::size_t kMaxFileBytes = 256u << 20;

  Uuid id = Uuid::random();
  std::string title;
  Date created = Date::now();
  double duration = 0;
  std::string thoughts;
  std::vector<Segment> segments;
  std::string summary;
  std::vector<Exchange> exchanges;

  // Texts compare under canonical equivalence, numbers by value.
  bool operator==(const Note& other) const;

  std::string displayTitle() const;
  std::string transcriptText() const;
  static std::string clock(double seconds);
  static std::string length(double seconds);

  Json toJson() const;
  // Every key required; a bad segment or exchange fails the whole note.
  static Result<Note> fromJson(const Json& object);
  // The file form: pretty-printed, sorted keys, "/" escaped.
  Result<std::string> fileText() const;
  static Result<Note> fromFileText(std::string_view text);

  static std::filesystem::path folder();
  static std::filesystem::path fileFor(const Uuid& id);
  // One note file: fails when it cannot be read (not a regular file, too large) or decoded.
  static Result<Note> readFile(const std::filesystem::path& file);
  // Every readable *.json regular file of the folder, newest first; never fails.
  static std::vector<Note> readAll();
};

std::string rawValue(Note::Source source);
std::optional<Note::Source> noteSourceFromRaw(std::string_view raw);

}  // namespace vuro
