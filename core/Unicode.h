#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vuro::unicode {

// Swift's whitespacesAndNewlines: general categories Zs, Zl, Zp, U+0009...U+000D and U+0085.
bool isBlank(char32_t c);
// Trims blanks at both ends (only for tests of blankness; stored texts are never trimmed).
std::string trimmed(std::string_view utf8);
bool isBlankText(std::string_view utf8);
// Pieces of the text between runs of blanks, empty pieces dropped.
std::vector<std::string> splitAtBlanks(std::string_view utf8);

// User-perceived characters (extended grapheme clusters).
std::size_t graphemeCount(std::string_view utf8);
// The longest prefix of at most maxGraphemes clusters; never cuts a cluster or a sequence.
std::string prefixGraphemes(std::string_view utf8, std::size_t maxGraphemes);
// Byte offsets of every grapheme boundary, 0 and size() included.
std::vector<std::size_t> graphemeBoundaries(std::string_view utf8);

// Canonical equivalence: equal after NFC normalization.
bool canonicallyEqual(std::string_view a, std::string_view b);
std::string nfc(std::string_view utf8);
// Locale-independent full case folding, for case-insensitive search.
std::string foldCase(std::string_view utf8);

bool isValidUtf8(std::string_view bytes);
// Valid UTF-8: every ill-formed sequence replaced by U+FFFD, for text that comes from outside.
std::string repaired(std::string_view bytes);
// Control characters (C0, DEL, C1) removed, for names that come from outside.
std::string withoutControls(std::string_view utf8);
// UTF-16 code units of the text.
std::size_t utf16Length(std::string_view utf8);

}  // namespace vuro::unicode
