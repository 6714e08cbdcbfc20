#include "notes/SystemAudioCapture.h"

#include <algorithm>

#include "core/Unicode.h"
#include "core/async/Pending.h"

namespace vuro {

SystemAudioCapture::SystemAudioCapture(AudioEngine& engine) : m_engine(engine) {}

SystemAudioCapture::~SystemAudioCapture() { stop(); }

void SystemAudioCapture::stop() {
  m_generation.advance();
  m_capture.reset();
}

std::optional<AudioFormat> SystemAudioCapture::format() const {
  if (!m_capture) return std::nullopt;
  return m_capture->format();
}

std::optional<AudioSource> SystemAudioCapture::source() const {
  if (!m_capture) return std::nullopt;
  return m_capture->source();
}

SystemAudioError SystemAudioCapture::openError(const Failure& failure) {
  if (const VuroError* own = failure.vuro(); own && own->code() == VuroError::Code::noMicrophone) {
    return SystemAudioError::noMonitor();
  }
  return SystemAudioError::deviceFailed(unicode::withoutControls(unicode::repaired(failure.description())));
}

Task<std::optional<SystemAudioError>> SystemAudioCapture::start(std::function<void(AudioBlock)> consumer) {
  stop();
  Generation::Token attempt = m_generation.current();

  Pending<AudioDevices> listing;
  m_engine.devices(listing.callback());
  AudioDevices devices = co_await listing;
  if (!m_generation.isCurrent(attempt)) co_return std::nullopt;
  if (devices.access == AudioAccess::noServer) co_return SystemAudioError::noServer();
  if (devices.access == AudioAccess::notAllowed) co_return SystemAudioError::permissionDenied();
  if (std::none_of(devices.sources.begin(), devices.sources.end(), [](const AudioSource& s) { return s.isMonitor; })) {
    co_return SystemAudioError::noMonitor();
  }
  if (std::none_of(devices.sources.begin(), devices.sources.end(),
                   [](const AudioSource& s) { return s.isMonitor && s.format.usable(); })) {
    co_return SystemAudioError::badFormat();
  }

  CaptureHandlers handlers;
  handlers.onBlock = std::move(consumer);
  Pending<Result<std::unique_ptr<AudioCapture>>> opening;
  m_engine.open(kMonitor, std::move(handlers), opening.callback());
  auto opened = co_await opening;
  // Stopped meanwhile: the capture just made is closed again at once.
  if (!m_generation.isCurrent(attempt)) co_return std::nullopt;
  if (!opened) co_return openError(opened.failure());
  std::unique_ptr<AudioCapture> capture = std::move(opened.value());
  if (!capture->source().isMonitor) co_return SystemAudioError::noMonitor();
  if (!capture->format().usable()) co_return SystemAudioError::badFormat();
  m_capture = std::move(capture);
  co_return std::nullopt;
}

}  // namespace vuro
