#pragma once
#include <string>

namespace vuro {

// Why this computer's own audio cannot be recorded; the message is shown as it stands.
class SystemAudioError {
 public:
  enum class Case { noServer, noMonitor, permissionDenied, badFormat, deviceFailed };

  static SystemAudioError noServer() { return {Case::noServer, {}}; }
  static SystemAudioError noMonitor() { return {Case::noMonitor, {}}; }
  static SystemAudioError permissionDenied() { return {Case::permissionDenied, {}}; }
  static SystemAudioError badFormat() { return {Case::badFormat, {}}; }
  // The sound server's own reason, one line.
  static SystemAudioError deviceFailed(std::string reason) { return {Case::deviceFailed, std::move(reason)}; }

  Case kind() const { return m_case; }
  const std::string& reason() const { return m_reason; }
  std::string message() const;

  bool operator==(const SystemAudioError&) const = default;

 private:
  SystemAudioError(Case c, std::string reason) : m_case(c), m_reason(std::move(reason)) {}
  Case m_case;
  std::string m_reason;
};

}  // namespace vuro
