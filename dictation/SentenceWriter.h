#pragma once
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/SpeechRecognizer.h"

namespace vuro {

// The words a standard English word list writes with capitals (names of days, months,
// languages, places and people; "NASA"), looked up in any case.
class CasedWords {
 public:
  CasedWords() = default;
  // A hunspell dictionary's text: a count line, then one word a line, flags after a '/'; with
  // its affix file's text, the words its suffix rules make ("numbers" of "number/S") count too.
  static CasedWords fromHunspell(std::string_view dic, std::string_view aff = {});
  // Debian's en_US list (hunspell-en-us), read once for the process; empty when missing.
  static const CasedWords& standard();

  // A word the list writes this way. A word it lists in lower case as well ("may", "May")
  // stays as it is heard: added in lower case, it takes back the capitals added before.
  void add(std::string_view written);
  // How the list writes the word, or nullptr when it has no capitals to give.
  const std::string* find(std::string_view word) const;
  bool empty() const { return m_written.empty(); }

 private:
  std::unordered_map<std::string, std::string> m_written;  // lower case -> with capitals
};

// Writes what the recognizer heard as sentences, as a reader expects them: capitals where
// English writes them and a full stop or a question mark at the end of each sentence.
// Every rule changes only the case of a word's letters, never the letters themselves, and
// drops no word. Shared by live dictation, file transcription and the note recorder.
class SentenceWriter {
 public:
  // A pause at least this long between two words ends a sentence.
  static constexpr double kSentencePause = 0.7;

  // `vocabulary` is the user's, as written in the settings ("Kubernetes", "New York").
  explicit SentenceWriter(const std::vector<std::string>& vocabulary,
                          const CasedWords& cased = CasedWords::standard());

  // The final results of one recognition, in order of speech, as written text (empty when
  // nothing was heard).
  std::string write(const std::vector<SpeechRecognizer::Recognized>& results) const;
  // One sentence without timings: no splits at pauses.
  std::string write(std::string_view heard) const;
  // Words still being heard (a provisional result): written like a sentence, but without its
  // end mark, since the sentence goes on.
  std::string provisional(std::string_view heard) const;

 private:
  struct Phrase {
    std::vector<std::string> lower;    // the words folded, to match what is heard
    std::vector<std::string> written;  // as the user wrote them
  };
  std::string sentence(std::vector<std::string> words, bool ended = true) const;

  const CasedWords& m_cased;
  std::vector<Phrase> m_phrases;  // longest first
};

}  // namespace vuro
