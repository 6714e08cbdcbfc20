#include "app/AppDelegate.h"

#include <utility>

#include "core/Dictation.h"
#include "core/Log.h"
#include "core/ServerError.h"
#include "core/Unicode.h"
#include "core/VuroError.h"
#include "core/async/OnWorker.h"
#include "core/async/SleepFor.h"
#include "dictation/CloudRecording.h"
#include "dictation/LiveDictation.h"
#include "dictation/Rewrite.h"
#include "dictation/Transcriber.h"

namespace vuro {
namespace {

constexpr double kMessageSeconds = 5;
constexpr double kConfigMessageSeconds = 6;
constexpr const char* kKeptForRetry = " The recording is kept: Retry Last Dictation in the menu.";

std::string count(std::string_view text) { return std::to_string(unicode::graphemeCount(text)); }

std::string micros(Duration d) {
  return std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(d).count());
}

// Application ids come from other programs: one line of plain text in the log.
std::string appID(const AppDelegate::Focus& focus) {
  return focus.context ? unicode::withoutControls(focus.context->bundleID) : std::string("-");
}

std::optional<FocusFields> fieldsOf(const AppDelegate::Focus& focus) {
  if (!focus.context) return std::nullopt;
  return focus.context->fields();
}

const std::optional<std::string>& before(const AppDelegate::Focus& focus) {
  static const std::optional<std::string> none;
  return focus.context ? focus.context->textBefore : none;
}

const std::optional<std::string>& after(const AppDelegate::Focus& focus) {
  static const std::optional<std::string> none;
  return focus.context ? focus.context->textAfter : none;
}

}  // namespace

AppDelegate::AppDelegate(Platform& platform, Services& services, Inserter& inserter, Shell shell)
    : m_platform(platform),
      m_services(services),
      m_executor(services.executor()),
      m_inserter(inserter),
      m_shell(std::move(shell)),
      m_scope(services.executor()) {
  reloadConfig();
  // The history is written after the dictation: a refusal that comes once it has ended says so
  // at once.
  m_historyWritten = services.history().written.connect([this](bool landed) {
    if (landed) return;
    if (m_phase.kind == Phase::Kind::idle) {
      m_shell.flash("Not saved in the history", kMessageSeconds);
    } else {
      m_entryUnsaved = true;
    }
  });
}

AppDelegate::~AppDelegate() {
  *m_alive = false;
  cancelSession();
  // A kept recording is offered only while the program runs: it does not outlive it.
  if (m_retryAudio) CloudRecording::discard(*m_retryAudio);
}

void AppDelegate::reloadConfig() {
  auto loaded = Config::load();
  if (loaded.ok()) {
    m_config = std::move(loaded).value();
    m_configError.reset();
  } else {
    m_configError = loaded.failure().description();
  }
}

// ---- keys ----

void AppDelegate::pressed(HotkeyKey key) {
  // The press that ends a hands-free session finishes it on its release: pasting while the key
  // is still down would reach the field as Ctrl+Alt+V.
  if (m_phase.listening() && m_phase.locked) {
    m_endingPress = key;
    return;
  }
  if (m_phase.kind != Phase::Kind::idle) return;
  bool locked = m_lastTap && m_lastTap->key == key && m_executor.now() - m_lastTap->at < kDoubleTap;
  m_lastTap.reset();
  bool command = m_config.commandKey() == key;
  begin(command, locked);
}

void AppDelegate::released(HotkeyKey key) {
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

void AppDelegate::otherKey() {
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

// ---- sessions ----

void AppDelegate::begin(bool command, bool locked) {
  m_endingPress.reset();
  reloadConfig();
  if (m_configError) return m_shell.flash(*m_configError, kConfigMessageSeconds);
  if (!m_shell.permitted()) return m_shell.showSetup();
  if (command && !signedIn()) return m_shell.flash("Sign in to Vuro to use voice commands", kMessageSeconds);

  std::weak_ptr<bool> alive = m_alive;
  auto level = [this, alive](float value) {
    if (!alive.expired()) m_shell.setLevel(value);
  };
  Session session;
  if (command || (m_config.speech == "cloud" && signedIn())) {
    session.cloud = std::make_shared<CloudRecording>(m_executor, *m_platform.audio, m_platform.aacWriter);
    session.cloud->start(m_config.microphone, level);
  } else {
    session.mac =
        std::make_shared<LiveDictation>(m_executor, m_services.workers(), *m_platform.audio, *m_platform.speech);
    session.mac->start(m_config.locale, m_config.vocabulary, m_config.microphone, level);
  }
  m_session = session;
  m_isCommand = command;
  setPhase(Phase{Phase::Kind::listening, locked, m_executor.now()}, Indicator::listening);
  m_shell.showListening(locked, command);
  m_focus = command ? captureFocus(FocusContext::kCommandSelectionLimit, true)
                    : captureFocus(FocusContext::kDictationSelectionLimit, m_config.useAppContext);
  m_scope.spawn(watchSetup(session));
  if (command) m_scope.spawn(checkCommand(session, m_focus));
}

AppDelegate::FocusTask AppDelegate::captureFocus(int selectionLimit, bool readContext) {
  auto task = std::make_shared<Completion<Focus>>();
  m_scope.spawn(runCapture(m_platform.accessibility.get(), task, selectionLimit, readContext));
  return task;
}

Task<void> AppDelegate::runCapture(Accessibility* accessibility, FocusTask out, int selectionLimit,
                                   bool readContext) {
  Focus focus;
  if (readContext) {
    auto capturing = FocusContext::capture(*accessibility, selectionLimit);
    focus.context = co_await std::move(capturing);
  }
  if (readContext) {
    focus.secure = focus.context && focus.context->isSecure;
  } else {
    // Even a dictation that may not read the app's text asks whether it is a password field.
    auto asking = FocusContext::isSecureField(*accessibility);
    focus.secure = co_await std::move(asking);
  }
  out->set(std::move(focus));
}

Task<void> AppDelegate::watchSetup(Session session) {
  Result<void> setup;
  if (session.mac) {
    auto waiting = session.mac->setup();
    setup = co_await std::move(waiting);
  } else {
    auto waiting = session.cloud->setup();
    setup = co_await std::move(waiting);
  }
  if (!setup.ok() && m_session == session) fail(setup.failure());
}

Task<void> AppDelegate::checkCommand(Session session, FocusTask focus) {
  auto pause = sleepFor(kCommandCheckDelay);
  if (!co_await pause) co_return;
  if (m_session != session) co_return;
  auto waiting = focus->wait();
  Focus field = co_await waiting;
  auto selection = Rewrite::selection(field.context);
  if (!selection.ok() && m_session == session) abort(selection.failure().description());
}

void AppDelegate::finish() {
  if (!m_session) return;
  Session session = *m_session;
  m_session.reset();
  setPhase(Phase::working(), Indicator::working);
  m_shell.showText(m_isCommand ? "Rewriting the selection" : "Writing it down", true);
  m_scope.spawn(runFinish(session, m_config, m_focus, m_isCommand));
}

Task<void> AppDelegate::runFinish(Session session, Config config, FocusTask focus, bool command) {
  TimePoint start = m_executor.now();
  if (session.mac) {
    auto path = finishOnMac(session.mac, config, focus, start);
    co_await std::move(path);
    co_return;
  }
  auto finishing = session.cloud->finish();
  Result<std::filesystem::path> url = co_await std::move(finishing);
  if (!url.ok()) {
    fail(url.failure());
    co_return;
  }
  AudioStats stats = session.cloud->mic().stats();
  if (stats.frames < 1 || stats.peak < kSilenceFloor) {
    CloudRecording::discard(url.value());
    Log::write("dictation empty cloud " + stats.summary());
    close(stats.silenceMessage());
    co_return;
  }
  auto waiting = focus->wait();
  Focus field = co_await waiting;
  if (command) {
    auto path = rewrite(std::move(field), url.value(), config, start);
    co_await std::move(path);
  } else {
    Log::write("recorded " + stats.summary());
    auto path = send(url.value(), std::move(field), config, start);
    co_await std::move(path);
  }
}

void AppDelegate::abort(std::optional<std::string> message) {
  cancelSession();
  m_focus.reset();
  setPhase(Phase::idle(), Indicator::idle);
  if (message) {
    m_shell.flash(*message, kMessageSeconds);
  } else {
    m_shell.hide();
  }
}

void AppDelegate::fail(const Failure& error) {
  cancelSession();
  Log::write("error " + error.description());
  setPhase(Phase::idle(), Indicator::idle);
  m_shell.flash(error.description(), kMessageSeconds);
}

void AppDelegate::cancelSession() {
  if (!m_session) return;
  if (m_session->cloud) m_session->cloud->cancel();
  if (m_session->mac) m_session->mac->cancel();
  m_session.reset();
}

void AppDelegate::setPhase(Phase phase, Indicator indicator) {
  m_phase = phase;
  m_shell.setIndicator(indicator);
  m_shell.changed();
}

void AppDelegate::close(std::optional<std::string> message) {
  setPhase(Phase::idle(), Indicator::idle);
  // A history entry the disk refused says so; each later one too, until a write lands.
  if (!message && m_entryUnsaved) message = "Not saved in the history";
  m_entryUnsaved = false;
  if (message) {
    m_shell.flash(*message, kMessageSeconds);
  } else {
    m_shell.hide();
  }
}

// ---- menu ----

void AppDelegate::copyLastText() {
  if (!m_lastResult) return;
  ClipboardContent content;
  content.formats.emplace_back("text/plain", m_lastResult->text);
  (void)m_platform.clipboard->write(std::move(content));
}

void AppDelegate::retryLast() {
  if (!m_retryAudio || m_phase.kind != Phase::Kind::idle) return;
  std::filesystem::path url = *m_retryAudio;
  m_retryAudio.reset();
  reloadConfig();  // a settings error does not stop the retry: the settings in memory serve
  setPhase(Phase::working(), Indicator::working);
  m_shell.showText("Trying again", true);
  m_scope.spawn(runRetry(url, m_config));
}

Task<void> AppDelegate::runRetry(std::filesystem::path url, Config config) {
  FocusTask focus = captureFocus(FocusContext::kDictationSelectionLimit, config.useAppContext);
  auto waiting = focus->wait();
  Focus field = co_await waiting;
  TimePoint start = m_executor.now();
  auto path = send(url, std::move(field), config, start);
  co_await std::move(path);
}

void AppDelegate::noticeAccount(const Failure& error) {
  const ServerError* server = error.server();
  if (server && server->kind == ServerError::Case::signedOut) m_scope.spawn(refreshAccount());
}

Task<void> AppDelegate::refreshAccount() {
  auto refreshing = m_services.account().refresh();
  co_await std::move(refreshing);
}

// ---- results ----

bool AppDelegate::signedIn() const { return m_services.account().signedIn(); }

double AppDelegate::secondsSince(TimePoint start) const {
  return std::chrono::duration<double>(m_executor.now() - start).count();
}

long long AppDelegate::msSince(TimePoint start) const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(m_executor.now() - start).count();
}

void AppDelegate::keepLast(std::string raw, std::string text) {
  m_lastResult = LastResult{std::move(raw), std::move(text)};
  m_shell.changed();
}

void AppDelegate::addHistory(std::string kind, const Focus& focus, std::string raw, std::string text,
                             TimePoint start) {
  if (focus.secure) return;  // a password field leaves no trace
  Dictation entry;
  entry.kind = std::move(kind);
  entry.appName = focus.context ? focus.context->appName : std::string();
  entry.raw = std::move(raw);
  entry.text = std::move(text);
  entry.seconds = secondsSince(start);
  m_services.history().append(std::move(entry));
}

std::optional<std::string> AppDelegate::paste(std::string text) {
  auto pasted = m_inserter.paste(std::move(text));
  if (pasted.ok()) return std::nullopt;
  return pasted.failure().description();
}

Task<void> AppDelegate::finishOnMac(std::shared_ptr<LiveDictation> live, Config config, FocusTask focus,
                                    TimePoint start) {
  auto finishing = live->finish();
  Result<std::string> heard = co_await std::move(finishing);
  if (!heard.ok()) {
    fail(heard.failure());
    co_return;
  }
  TimePoint heardAt = m_executor.now();
  const std::string text = heard.value();
  AudioStats stats = live->mic().stats();
  if (unicode::isBlankText(text)) {
    Log::write("dictation empty mac speech_ms=" + std::to_string(msSince(start)) + " " + stats.summary());
    close(stats.silenceMessage());
    co_return;
  }
  auto waiting = focus->wait();
  Focus field = co_await waiting;
  TimePoint focusedAt = m_executor.now();

  std::string insert = text;
  std::optional<std::string> note;
  if (config.cleanup && !field.secure && signedIn()) {
    auto job = [clients = m_services.clients(), text, context = fieldsOf(field), vocabulary = config.vocabulary] {
      return clients.make().cleanup(text, context, vocabulary);
    };
    auto asking = onWorker(m_services.workers(), std::move(job));
    Result<std::string> cleaned = co_await asking;
    if (cleaned.ok()) {
      insert = cleaned.value();
    } else {
      noticeAccount(cleaned.failure());
      note = "Typed as heard. " + cleaned.failure().description();
    }
  } else if (config.cleanup && !field.secure && !m_toldToSignIn) {
    m_toldToSignIn = true;
    note = "Typed as heard. Sign in to Vuro in Settings to clean up what you dictate.";
  }
  Log::write("recorded " + stats.summary());
  // What was said into a password field is kept nowhere.
  if (!field.secure) keepLast(text, insert);
  bool blank = unicode::isBlankText(insert);
  if (!blank) {
    if (auto problem = paste(Inserter::spaced(insert, before(field), after(field)))) note = problem;
    if (config.keepHistory && !field.secure) addHistory("dictation", field, text, insert, start);
  }
  Log::write("dictation how=mac chars=" + count(text) + ">" + count(insert) +
             " total_ms=" + std::to_string(msSince(start)) + " app=" + appID(field) + (note ? " note=1" : ""));
  // Where the time from the release to the paste went, for the benchmark.
  if (!blank) {
    const Inserter::Steps& steps = m_inserter.lastSteps();
    Log::write("paste parts finish_us=" + micros(heardAt - start) + " snapshot_us=" + micros(focusedAt - heardAt) +
               " save_us=" + micros(steps.save) + " take_us=" + micros(steps.take) + " keys_us=" + micros(steps.keys));
  }
  close(blank ? std::optional<std::string>("Nothing to insert") : note);
}

Task<void> AppDelegate::send(std::filesystem::path url, Focus field, Config config, TimePoint start) {
  if (field.secure) {
    // Never uploaded: recognized on this computer, kept nowhere.
    auto hearing = Transcriber::transcribe(m_services.workers(), *m_platform.speech, *m_platform.audioFiles, url,
                                           config.locale, config.vocabulary);
    Result<std::string> heard = co_await std::move(hearing);
    if (!heard.ok()) {
      fail(heard.failure());
      CloudRecording::discard(url);
      co_return;
    }
    const std::string& text = heard.value();
    bool blank = unicode::isBlankText(text);
    std::optional<std::string> note;
    if (!blank) note = paste(Inserter::spaced(text, before(field), after(field)));
    Log::write("dictation how=secure chars=" + count(text) + ">" + count(text) +
               " total_ms=" + std::to_string(msSince(start)) + " app=" + appID(field));
    close(blank ? std::optional<std::string>("Nothing to insert") : note);
    CloudRecording::discard(url);
    co_return;
  }

  auto job = [clients = m_services.clients(), url, context = fieldsOf(field), vocabulary = config.vocabulary] {
    return clients.make().dictation(url, context, vocabulary);
  };
  auto asking = onWorker(m_services.workers(), std::move(job));
  Result<ServerClient::Dictated> answer = co_await asking;
  if (answer.ok()) {
    CloudRecording::discard(url);
    const auto& dictated = answer.value();
    keepLast(dictated.raw, dictated.text);
    bool blank = unicode::isBlankText(dictated.text);
    std::optional<std::string> note;
    if (!blank) {
      note = paste(Inserter::spaced(dictated.text, before(field), after(field)));
      if (config.keepHistory) addHistory("dictation", field, dictated.raw, dictated.text, start);
    }
    Log::write("dictation how=cloud chars=" + count(dictated.raw) + ">" + count(dictated.text) +
               " total_ms=" + std::to_string(msSince(start)) + " app=" + appID(field));
    close(blank ? std::optional<std::string>("Nothing to insert") : note);
    co_return;
  }

  const Failure& failure = answer.failure();
  const ServerError* server = failure.server();
  bool passing = server && (server->kind == ServerError::Case::offline || server->kind == ServerError::Case::other ||
                            (server->kind == ServerError::Case::upstream && unicode::isBlankText(server->raw.value_or(""))));
  if (passing) {
    if (m_retryAudio && *m_retryAudio != url) CloudRecording::discard(*m_retryAudio);
    m_retryAudio = url;
    Log::write("dictation kept for retry total_ms=" + std::to_string(msSince(start)));
    close(failure.description() + kKeptForRetry);
    co_return;
  }
  if (server && server->kind == ServerError::Case::upstream) {
    CloudRecording::discard(url);
    const std::string raw = *server->raw;
    std::string note = "Typed as heard. " + server->message;
    keepLast(raw, raw);
    if (auto problem = paste(Inserter::spaced(raw, before(field), after(field)))) note = *problem;
    if (config.keepHistory) addHistory("dictation", field, raw, raw, start);
    Log::write("dictation how=cloud-raw chars=" + count(raw) + ">" + count(raw) +
               " total_ms=" + std::to_string(msSince(start)) + " app=" + appID(field) + " note=1");
    close(note);
    co_return;
  }
  CloudRecording::discard(url);
  noticeAccount(failure);
  close(failure.description());
}

Task<void> AppDelegate::rewrite(Focus field, std::filesystem::path url, Config config, TimePoint start) {
  auto selection = Rewrite::selection(field.context);
  if (!selection.ok()) {
    close(selection.failure().description());
    CloudRecording::discard(url);
    co_return;
  }
  const std::string selected = selection.value();
  TimePoint asked = m_executor.now();
  std::optional<FocusFields> context = config.useAppContext ? fieldsOf(field) : std::nullopt;
  auto job = [clients = m_services.clients(), selected, url, context, vocabulary = config.vocabulary] {
    return clients.make().command(selected, std::nullopt, url, context, vocabulary);
  };
  auto asking = onWorker(m_services.workers(), std::move(job));
  Result<ServerClient::Commanded> answer = co_await asking;
  if (!answer.ok()) {
    noticeAccount(answer.failure());
    Log::write("command error app=" + appID(field));
    close("Selection left as it was. " + answer.failure().description());
    CloudRecording::discard(url);
    co_return;
  }
  long long serverMs = msSince(asked);
  const ServerClient::Commanded commanded = answer.value();
  keepLast(commanded.instruction, commanded.text);
  auto line = [&](const char* result) {
    Log::write("command chars=" + count(selected) + ">" + count(commanded.text) +
               " instruction_chars=" + count(commanded.instruction) + " server_ms=" + std::to_string(serverMs) +
               " total_ms=" + std::to_string(msSince(start)) + " app=" + appID(field) + " result=" + result);
  };
  if (commanded.unchanged || unicode::isBlankText(commanded.text)) {
    line("unchanged");
    close("Selection left as it was: no change to make");
    CloudRecording::discard(url);
    co_return;
  }
  auto capturing = FocusContext::capture(*m_platform.accessibility, FocusContext::kCommandSelectionLimit);
  std::optional<FocusContext> fresh = co_await std::move(capturing);
  bool inPlace = fresh && fresh->bundleID == field.context->bundleID && fresh->selectedText &&
                 unicode::canonicallyEqual(*fresh->selectedText, selected);
  if (inPlace) {
    std::optional<std::string> note = paste(Inserter::keepingEdges(selected, commanded.text));
    line("replaced");
    if (config.keepHistory) addHistory("command", field, commanded.instruction, commanded.text, start);
    close(note);
  } else {
    line("moved");
    close(VuroError::selectionChanged().message());
  }
  CloudRecording::discard(url);
}

}  // namespace vuro
