#include "dictation/DictationSession.h"

#include <chrono>
#include <utility>

#include "core/Dictation.h"
#include "core/Log.h"
#include "core/ServerError.h"
#include "core/async/SleepFor.h"
#include "dictation/CloudRecording.h"
#include "dictation/LiveDictation.h"
#include "dictation/Rewrite.h"

namespace vuro {
namespace {

constexpr double kMessageSeconds = 5;
constexpr double kConfigMessageSeconds = 6;

}  // namespace

DictationSession::DictationSession(Platform& platform, Services& services, Inserter& inserter, Hooks hooks)
    : m_platform(platform),
      m_services(services),
      m_executor(services.executor()),
      m_hooks(std::move(hooks)),
      m_onDevice(ResultContext{platform, services, inserter, *this}),
      m_service(ResultContext{platform, services, inserter, *this}),
      m_command(ResultContext{platform, services, inserter, *this}),
      m_scope(services.executor()) {
  // The history is written after the dictation: a refusal that comes once it has ended says so
  // at once.
  m_historyWritten = services.history().written.connect([this](bool landed) {
    if (landed) return;
    if (m_phase.kind == Phase::Kind::idle) {
      m_hooks.flash("Not saved in the history", kMessageSeconds);
    } else {
      m_entryUnsaved = true;
    }
  });
}

DictationSession::~DictationSession() {
  m_alive.revoke();
  cancelRecording();
  // A kept recording is offered only while the program runs: it does not outlive it.
  if (m_retryAudio) CloudRecording::discard(*m_retryAudio);
}

// ---- keys ----

void DictationSession::pressed(HotkeyKey key) {
  // The press that ends a hands-free session finishes it on its release: pasting while the key
  // is still down would reach the field as Ctrl+Alt+V.
  if (m_phase.listening() && m_phase.locked) {
    m_endingPress = key;
    return;
  }
  if (m_phase.kind != Phase::Kind::idle) return;
  bool locked = m_lastTap && m_lastTap->key == key && m_executor.now() - m_lastTap->at < kDoubleTap;
  m_lastTap.reset();
  bool command = config().commandKey() == key;
  begin(command, locked);
}

void DictationSession::released(HotkeyKey key) {
  if (m_phase.listening() && m_phase.locked) {
    if (m_endingPress != key) return;
    m_endingPress.reset();
    return finish();
  }
  if (!m_phase.listening()) return;
  TimePoint now = m_executor.now();
  if (now - m_phase.since < kMinimumHold) {
    abort(std::nullopt);
    m_lastTap = Tap{key, now};
    return;
  }
  finish();
}

void DictationSession::otherKey() {
  if (m_phase.listening() && m_phase.locked) {
    // The ending press is held and its release may never come (the monitor restarted).
    if (m_endingPress) {
      m_endingPress.reset();
      finish();
    }
    return;
  }
  if (!m_phase.listening()) return;
  abort(std::nullopt);
  m_lastTap.reset();
}

// ---- the session's life ----

void DictationSession::begin(bool command, bool locked) {
  m_endingPress.reset();
  if (configError()) return m_hooks.flash(*configError(), kConfigMessageSeconds);
  const Config config = this->config();
  if (!m_hooks.permitted()) return m_hooks.showSetup();
  if (command && !signedIn()) return m_hooks.flash("Sign in to Vuro to use voice commands", kMessageSeconds);

  AliveFlag::Token alive = m_alive.token();
  auto level = [this, alive](float value) {
    if (alive) m_hooks.setLevel(value);
  };
  Recording recording;
  if (command || (config.speech == "cloud" && signedIn())) {
    recording.cloud = std::make_shared<CloudRecording>(m_executor, *m_platform.audio, m_platform.aacWriter);
    recording.cloud->start(config.microphone, level);
  } else {
    recording.onDevice =
        std::make_shared<LiveDictation>(m_executor, m_services.workers(), *m_platform.audio, *m_platform.speech);
    recording.onDevice->start(config.locale, config.vocabulary, config.microphone, level);
  }
  m_recording = recording;
  m_isCommand = command;
  setPhase(Phase{Phase::Kind::listening, locked, m_executor.now()}, Indicator::listening);
  m_hooks.showListening(locked, command);
  m_focus = command ? startCapture(FocusContext::kCommandSelectionLimit, true)
                    : startCapture(FocusContext::kDictationSelectionLimit, config.useAppContext);
  m_scope.spawn(watchSetup(recording));
  if (command) m_scope.spawn(checkCommand(recording, m_focus));
}

FocusTask DictationSession::startCapture(int selectionLimit, bool readContext) {
  auto task = std::make_shared<Completion<SessionFocus>>();
  m_scope.spawn(captureFocus(m_platform.accessibility.get(), task, selectionLimit, readContext));
  return task;
}

Task<void> DictationSession::watchSetup(Recording recording) {
  Result<void> setup;
  if (recording.onDevice) {
    auto waiting = recording.onDevice->setup();
    setup = co_await std::move(waiting);
  } else {
    auto waiting = recording.cloud->setup();
    setup = co_await std::move(waiting);
  }
  if (!setup.ok() && m_recording == recording) fail(setup.failure());
}

Task<void> DictationSession::checkCommand(Recording recording, FocusTask focus) {
  auto pause = sleepFor(kCommandCheckDelay);
  if (!co_await pause) co_return;
  if (m_recording != recording) co_return;
  auto waiting = focus->wait();
  SessionFocus field = co_await waiting;
  auto selection = Rewrite::selection(field.context);
  if (!selection.ok() && m_recording == recording) abort(selection.failure().description());
}

void DictationSession::finish() {
  if (!m_recording) return;
  Recording recording = *m_recording;
  m_recording.reset();
  setPhase(Phase::working(), Indicator::working);
  m_hooks.showText(m_isCommand ? "Rewriting the selection" : "Writing it down", true);
  m_scope.spawn(runFinish(recording, config(), m_focus, m_isCommand));
}

Task<void> DictationSession::runFinish(Recording recording, Config config, FocusTask focus, bool command) {
  TimePoint start = m_executor.now();
  if (recording.onDevice) {
    auto path = m_onDevice.finish(recording.onDevice, config, focus, start);
    co_await std::move(path);
    co_return;
  }
  auto finishing = recording.cloud->finish();
  Result<std::filesystem::path> recorded = co_await std::move(finishing);
  if (!recorded.ok()) {
    fail(recorded.failure());
    co_return;
  }
  AudioStats stats = recording.cloud->mic().stats();
  if (stats.frames < 1 || stats.peak < kSilenceFloor) {
    CloudRecording::discard(recorded.value());
    Log::write("dictation empty cloud " + stats.summary());
    close(stats.silenceMessage());
    co_return;
  }
  auto waiting = focus->wait();
  SessionFocus field = co_await waiting;
  if (command) {
    auto path = m_command.rewrite(std::move(field), recorded.value(), config, start);
    co_await std::move(path);
  } else {
    Log::write("recorded " + stats.summary());
    auto path = m_service.send(recorded.value(), std::move(field), config, start);
    co_await std::move(path);
  }
}

void DictationSession::abort(std::optional<std::string> message) {
  cancelRecording();
  m_focus.reset();
  setPhase(Phase::idle(), Indicator::idle);
  if (message) {
    m_hooks.flash(*message, kMessageSeconds);
  } else {
    m_hooks.hide();
  }
}

void DictationSession::fail(const Failure& error) {
  cancelRecording();
  Log::write("error " + error.description());
  setPhase(Phase::idle(), Indicator::idle);
  m_hooks.flash(error.description(), kMessageSeconds);
}

void DictationSession::cancelRecording() {
  if (!m_recording) return;
  if (m_recording->cloud) m_recording->cloud->cancel();
  if (m_recording->onDevice) m_recording->onDevice->cancel();
  m_recording.reset();
}

void DictationSession::setPhase(Phase phase, Indicator indicator) {
  m_phase = phase;
  m_hooks.setIndicator(indicator);
  m_hooks.changed();
}

void DictationSession::close(std::optional<std::string> message) {
  setPhase(Phase::idle(), Indicator::idle);
  // A history entry the disk refused says so; each later one too, until a write lands.
  if (!message && m_entryUnsaved) message = "Not saved in the history";
  m_entryUnsaved = false;
  if (message) {
    m_hooks.flash(*message, kMessageSeconds);
  } else {
    m_hooks.hide();
  }
}

// ---- the menu's actions ----

void DictationSession::copyLastText() {
  if (!m_lastResult) return;
  ClipboardContent content;
  content.formats.emplace_back("text/plain", m_lastResult->text);
  (void)m_platform.clipboard->write(std::move(content));
}

void DictationSession::retryLast() {
  if (!m_retryAudio || m_phase.kind != Phase::Kind::idle) return;
  std::filesystem::path audio = *m_retryAudio;
  m_retryAudio.reset();
  // A settings error does not stop the retry: the settings in memory serve.
  setPhase(Phase::working(), Indicator::working);
  m_hooks.showText("Trying again", true);
  m_scope.spawn(runRetry(audio, config()));
}

Task<void> DictationSession::runRetry(std::filesystem::path audio, Config config) {
  FocusTask focus = startCapture(FocusContext::kDictationSelectionLimit, config.useAppContext);
  auto waiting = focus->wait();
  SessionFocus field = co_await waiting;
  TimePoint start = m_executor.now();
  auto path = m_service.send(audio, std::move(field), config, start);
  co_await std::move(path);
}

void DictationSession::keepForRetry(const std::filesystem::path& audio) {
  if (m_retryAudio && *m_retryAudio != audio) CloudRecording::discard(*m_retryAudio);
  m_retryAudio = audio;
}

void DictationSession::noticeAccount(const Failure& error) {
  const ServerError* server = error.server();
  if (server && server->kind == ServerError::Case::signedOut) m_scope.spawn(refreshAccount());
}

Task<void> DictationSession::refreshAccount() {
  auto refreshing = m_services.account().refresh();
  co_await std::move(refreshing);
}

// ---- what a result leaves ----

bool DictationSession::signedIn() const { return m_services.account().signedIn(); }

void DictationSession::keepLast(std::string raw, std::string text) {
  m_lastResult = LastResult{std::move(raw), std::move(text)};
  m_hooks.changed();
}

void DictationSession::addHistory(std::string kind, const SessionFocus& focus, std::string raw, std::string text,
                                  TimePoint start) {
  if (focus.secure) return;  // a password field leaves no trace
  Dictation entry;
  entry.kind = std::move(kind);
  entry.appName = focus.context ? focus.context->appName : std::string();
  entry.raw = std::move(raw);
  entry.text = std::move(text);
  entry.seconds = std::chrono::duration<double>(m_executor.now() - start).count();
  m_services.history().append(std::move(entry));
}

}  // namespace vuro
