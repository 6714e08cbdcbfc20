#include "notes/SystemAudioError.h"

namespace vuro {

std::string SystemAudioError::message() const {
  switch (m_case) {
    case Case::noServer: return "The sound server cannot be reached, so this computer's audio is not recorded";
    case Case::noMonitor: return "This computer has no sound output whose audio could be recorded";
    case Case::permissionDenied: return "Allow Vuro to record this computer's audio in the sound server's settings";
    case Case::badFormat: return "This computer's audio arrives in an unknown format";
    case Case::deviceFailed: return "Recording this computer's audio did not start (" + m_reason + ")";
  }
  return {};
}

}  // namespace vuro
