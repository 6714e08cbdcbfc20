#pragma once
#include <string>
#include <vector>

namespace vuro::sphinx {

// The user's vocabulary as the decoder takes it: entries split into words, each folded to the
// dictionary's lower case. Entries come from the user's settings, so anything may be in them.
struct Vocabulary {
  struct Word {
    std::string text;       // lower case, as the dictionary spells its words
    bool capitals = false;  // some entry writes it in capitals only ("AWS"): users spell it out
    bool operator==(const Word&) const = default;
  };
  // Unique dictionary words, in the order the entries first name them.
  std::vector<Word> words;
  // Entries left out: nothing to pronounce in them (digits, symbols, letters the model's phones
  // cannot say), or too long to be a word. Blank entries are not listed.
  std::vector<std::string> skipped;

  // Equal for two vocabularies that make the same decoder, whatever their order and case.
  std::string signature() const;
};

// At most this many words in one entry, and this many letters in one word: the longest
// English words and names fit, a pasted paragraph does not.
inline constexpr std::size_t kMostWordsPerEntry = 8;
inline constexpr std::size_t kMostLettersPerWord = 40;

Vocabulary vocabularyOf(const std::vector<std::string>& entries);

// Pronunciations of a word in the model's phone set ("K AH B ER N IY T S"), most likely first:
// flite's lexicon, or its letter-to-sound rules for a word it does not list; spelled out letter
// by letter as well for a short word written in capitals, and only so for a piece without a
// vowel ("grpc"). Empty when it cannot be said. Thread-safe.
std::vector<std::string> pronunciations(const Vocabulary::Word& word);

}  // namespace vuro::sphinx
