#include "core/VuroError.h"

namespace vuro {

std::string VuroError::message() const {
  switch (m_code) {
    case Code::badConfig: return "config.json cannot be read: " + m_text;
    case Code::unsupportedLocale: return "This computer's speech recognition does not support " + m_text;
    case Code::selectionTooLong: return "The selection is over " + std::to_string(m_number) + " characters";
    case Code::noMicrophone: return "No microphone found";
    case Code::noSpeechModel: return "The speech recognition model is missing";
    case Code::noSelection: return "Select text before you speak a command";
    case Code::secureField: return "Commands do not work in password fields";
    case Code::selectionChanged: return "The selection changed. The result is in the menu";
    case Code::claudeDesktopConfig:
      return "Claude Desktop's claude_desktop_config.json is not valid JSON, so Vuro left it alone";
  }
  return {};
}

}  // namespace vuro
