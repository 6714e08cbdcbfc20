#include "notes/SystemAudioCapture.h"

#include <algorithm>

#include "core/Log.h"
#include "core/Unicode.h"
#include "core/async/Pending.h"
#include "notes/LogText.h"

namespace vuro {

SystemAudioCapture::SystemAudioCapture(AudioEngine& engine) : m_engine(engine) {}

SystemAudioCapture::~SystemAudioCapture() {
  m_alive.revoke();
  stop();
}

void SystemAudioCapture::stop() {
  m_generation.advance();
  m_capture.reset();
  m_consumer = nullptr;
  m_onReattach = nullptr;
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

std::optional<SystemAudioError> SystemAudioCapture::problemOf(const Result<std::unique_ptr<AudioCapture>>& opened) {
  if (!opened) return openError(opened.failure());
  if (!opened.value()->source().isMonitor) return SystemAudioError::noMonitor();
  if (!opened.value()->format().usable()) return SystemAudioError::badFormat();
  return std::nullopt;
}

CaptureHandlers SystemAudioCapture::handlers(Generation::Token attempt) {
  CaptureHandlers handlers;
  handlers.onBlock = m_consumer;
  handlers.onChange = [this, attempt, alive = m_alive.token()] {
    if (alive && m_generation.isCurrent(attempt)) reattach(attempt);
  };
  return handlers;
}

void SystemAudioCapture::reattach(Generation::Token attempt) {
  const auto attach = ++m_attach;
  m_capture.reset();
  m_engine.open(kMonitor, handlers(attempt),
                [this, attempt, attach, alive = m_alive.token()](Result<std::unique_ptr<AudioCapture>> opened) {
                  if (!alive || !m_generation.isCurrent(attempt) || attach != m_attach) return;
                  auto told = m_onReattach;
                  if (auto problem = problemOf(opened)) {
                    Log::write("note call audio stopped reason=" + logtext::plain(problem->message()));
                    if (told) told(problem);
                    return;
                  }
                  m_capture = std::move(opened.value());
                  Log::write("note call audio reattached source=" + logtext::plain(m_capture->source().name));
                  if (told) told(std::nullopt);
                });
}

Task<std::optional<SystemAudioError>> SystemAudioCapture::start(std::function<void(AudioBlock)> consumer,
                                                                Reattached onReattach) {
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

  m_consumer = std::move(consumer);
  m_onReattach = std::move(onReattach);
  Pending<Result<std::unique_ptr<AudioCapture>>> opening;
  m_engine.open(kMonitor, handlers(attempt), opening.callback());
  auto opened = co_await opening;
  // Stopped meanwhile: the capture just made is closed again at once.
  if (!m_generation.isCurrent(attempt)) co_return std::nullopt;
  if (auto problem = problemOf(opened)) {
    m_consumer = nullptr;
    m_onReattach = nullptr;
    co_return problem;
  }
  m_capture = std::move(opened.value());
  co_return std::nullopt;
}

}  // namespace vuro
