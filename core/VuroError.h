#pragma once
#include <cstdint>
#include <string>

namespace vuro {

// The program's own failures; the message is what every caller shows unchanged.
class VuroError {
 public:
  enum class Code {
    badConfig,
    unsupportedLocale,
    selectionTooLong,
    noMicrophone,
    noSpeechModel,
    noSelection,
    secureField,
    selectionChanged,
    claudeDesktopConfig,
  };

  static VuroError badConfig(std::string description) { return {Code::badConfig, std::move(description), 0}; }
  static VuroError unsupportedLocale(std::string locale) { return {Code::unsupportedLocale, std::move(locale), 0}; }
  static VuroError selectionTooLong(std::int64_t limit) { return {Code::selectionTooLong, {}, limit}; }
  static VuroError noMicrophone() { return {Code::noMicrophone, {}, 0}; }
  static VuroError noSpeechModel() { return {Code::noSpeechModel, {}, 0}; }
  static VuroError noSelection() { return {Code::noSelection, {}, 0}; }
  static VuroError secureField() { return {Code::secureField, {}, 0}; }
  static VuroError selectionChanged() { return {Code::selectionChanged, {}, 0}; }
  static VuroError claudeDesktopConfig() { return {Code::claudeDesktopConfig, {}, 0}; }

  Code code() const { return m_code; }
  const std::string& text() const { return m_text; }
  std::int64_t number() const { return m_number; }
  std::string message() const;

  bool operator==(const VuroError&) const = default;

 private:
  VuroError(Code code, std::string text, std::int64_t number)
      : m_code(code), m_text(std::move(text)), m_number(number) {}
  Code m_code;
  std::string m_text;
  std::int64_t m_number;
};

}  // namespace vuro
