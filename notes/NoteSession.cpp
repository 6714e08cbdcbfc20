#include "notes/NoteSession.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/Log.h"
#include "core/Unicode.h"
#include "notes/LogText.h"

namespace vuro {

namespace {

// No-break and the other Unicode spaces count too: a title of U+00A0 alone is still blank.
bool blank(const std::string& text) { return unicode::isBlankText(text); }

std::vector<Note::Segment> sortedByStart(std::vector<Note::Segment> segments) {
  std::stable_sort(segments.begin(), segments.end(),
                   [](const Note::Segment& a, const Note::Segment& b) { return a.start < b.start; });
  return segments;
}

std::vector<Note::Segment> joined(std::vector<Note::Segment> base, const std::vector<Note::Segment>& run) {
  base.insert(base.end(), run.begin(), run.end());
  return base;
}

Task<void> discard(Task<void> task) { co_await std::move(task); }

}  // namespace

const std::string& NoteSession::computerAudioHint() {
  static const std::string text =
      "No sound from this computer was recorded. If this was a call, check that its sound plays through the "
      "default output in the system's sound settings.";
  return text;
}

const std::string& NoteSession::micOnlyPrefix() {
  static const std::string text = "Recording your microphone only. ";
  return text;
}

NoteSession::NoteSession(Parts parts)
    : m_executor(parts.executor),
      m_workers(parts.workers),
      m_notes(parts.notes),
      m_clients(std::move(parts.clients)),
      m_settings(parts.settings),
      m_recorder(parts.executor, parts.workers, parts.audio, parts.speech),
      m_scope(parts.executor) {
  m_liveSaver = m_recorder.segments.subscribeChanges([this](const std::vector<Note::Segment>&) { liveSave(); });
  // This computer's audio that stops during a run is told on the note at once (a start's
  // problem is told by startRecording).
  m_callWatch = m_recorder.callProblem.subscribeChanges([this](const std::optional<std::string>& problem) {
    if (problem && m_recorder.isRecording()) noteError.set(micOnlyPrefix() + *problem);
  });
}

NoteSession::~NoteSession() = default;

Task<bool> NoteSession::inMemory(Uuid id) {
  if (!m_notes.entry(id)) co_return false;
  Completion<bool> read;
  m_notes.open(id, m_workers, [read](const Note* note) mutable { read.set(note != nullptr); });
  auto reading = read.wait();
  co_return co_await reading;
}

void NoteSession::liveSave() {
  auto id = m_recorder.noteID.get();
  if (!id) return;
  // The segments are taken when the note is in memory, not when they came: a read that
  // finishes later never writes an older run over a newer one.
  m_notes.open(*id, m_workers, [this, alive = m_alive.token(), id = *id](const Note* stored) {
    if (!alive || !stored || m_recorder.noteID.get() != id) return;
    Note note = *stored;
    note.segments = joined(m_base, sortedByStart(m_recorder.segments.get()));
    // The file of a long note takes milliseconds to write: a worker writes it, the store and
    // the pages change now.
    m_notes.saveInBackground(std::move(note), m_workers);
  });
}

Uuid NoteSession::newNote(std::string title, std::string thoughts) {
  Note note;
  note.id = Uuid::random();
  note.title = std::move(title);
  note.created = Date::now();
  note.duration = 0;
  note.thoughts = std::move(thoughts);
  Uuid id = note.id;
  m_notes.save(std::move(note));
  // Starting from now, not once the task runs: a second new note meanwhile would not record.
  if (!canStart()) return id;
  m_starting = true;
  m_scope.spawn(discard(start(id)));
  return id;
}

bool NoteSession::canStart() const {
  // Not before a stop has saved its run: this start's base would lack that run's segments.
  return !m_recorder.isRecording() && !m_starting && !m_stopping;
}

Task<void> NoteSession::startRecording(Uuid id) {
  if (!canStart()) co_return;
  m_starting = true;
  auto starting = start(id);
  co_await std::move(starting);
}

Task<void> NoteSession::start(Uuid id) {
  auto reading = inMemory(id);
  bool found = co_await std::move(reading);
  const Note* stored = found ? m_notes.note(id) : nullptr;
  if (!stored) {
    m_starting = false;
    co_return;
  }
  Note note = *stored;
  noteError.set(std::nullopt);
  m_base = note.segments;
  auto starting = m_recorder.start(std::move(note), config());
  auto started = co_await std::move(starting);
  m_starting = false;
  if (!started) {
    noteError.set(started.failure().description());
    co_return;
  }
  if (auto problem = m_recorder.callProblem.get()) noteError.set(micOnlyPrefix() + *problem);
}

Task<void> NoteSession::stopRecording(bool summarizeAfter) {
  // A second stop (a double click, the menu's and the quit's) waits for the running one: a
  // second recorder stop would hand back an empty run and replace the saved one.
  if (m_stopping) {
    auto running = m_stopping;
    auto waiting = running->wait();
    co_await waiting;
    co_return;
  }
  auto recording = m_recorder.noteID.get();
  if (!recording) co_return;
  auto stoppingDone = std::make_shared<Completion<bool>>();
  m_stopping = stoppingDone;
  // Taken before the wait, so this stop writes the note the live save wrote.
  Uuid id = *recording;
  std::vector<Note::Segment> base = m_base;
  bool longRun = false;
  if (auto started = m_recorder.startedAt.get())
    longRun = std::chrono::duration<double>(m_executor.now() - *started).count() > 30.0;

  auto stopping = m_recorder.stop();
  auto stopped = co_await std::move(stopping);

  auto reading = inMemory(id);
  if (co_await std::move(reading)) {
    if (const Note* stored = m_notes.note(id)) {
      Note note = *stored;
      note.segments = joined(base, stopped.segments);
      note.duration = stopped.duration;
      m_notes.save(std::move(note));
    }
  }
  const AudioStats& mic = m_recorder.micStats.get();
  const auto& call = m_recorder.callStats.get();
  double whole = std::isfinite(stopped.duration) ? std::trunc(stopped.duration) : 0.0;
  std::string line = "note stopped seconds=" + std::to_string(static_cast<long long>(whole)) +
                     " segments=" + std::to_string(stopped.segments.size()) + " " + mic.summary();
  if (call) line += " call_frames=" + std::to_string(call->frames) + " call_peak=" + logtext::fixed2(call->peak);
  Log::write(line);

  if (call && call->peak < 0.02f && longRun) noteError.set(computerAudioHint());
  if (stopped.segments.empty()) noteError.set(mic.silenceMessage());
  // The run is saved and logged: waiting stops go on (a quit need not wait for the summary).
  m_stopping.reset();
  stoppingDone->set(true);
  // A run that heard nothing still ends a note that may have material: typed notes or the
  // segments of earlier runs (summarize asks only when there is any).
  if (!summarizeAfter) co_return;
  auto summary = summarize(id);
  co_await std::move(summary);
}

void NoteSession::mark(Published<std::set<Uuid>>& busy, const Uuid& id, bool on) {
  auto ids = busy.get();
  if (on) {
    ids.insert(id);
  } else {
    ids.erase(id);
  }
  busy.set(std::move(ids));
}

Task<void> NoteSession::amend(Uuid id, std::function<void(Note&)> change) {
  // Looked up again: the note may have been edited or deleted meanwhile.
  auto again = inMemory(id);
  if (!co_await std::move(again)) co_return;
  if (const Note* now = m_notes.note(id)) {
    Note updated = *now;
    change(updated);
    m_notes.save(std::move(updated));
  }
}

Task<void> NoteSession::summarize(Uuid id) {
  auto reading = inMemory(id);
  if (!co_await std::move(reading)) co_return;
  const Note* stored = m_notes.note(id);
  if (!stored) co_return;
  if (stored->segments.empty() && blank(stored->thoughts)) co_return;
  Note note = *stored;
  mark(summarizing, id, true);
  auto request = NoteAI::summarize(m_workers, m_clients, std::move(note), config());
  auto answer = co_await std::move(request);
  if (answer) {
    auto saving = amend(id, [&](Note& updated) {
      if (blank(updated.title)) updated.title = answer->title;
      updated.summary = answer->summary;
    });
    co_await std::move(saving);
  } else {
    noteError.set("No summary: " + answer.failure().description());
  }
  mark(summarizing, id, false);
}

Task<void> NoteSession::ask(std::string question, Uuid id) {
  auto reading = inMemory(id);
  if (!co_await std::move(reading)) co_return;
  const Note* stored = m_notes.note(id);
  if (!stored) co_return;
  if (blank(question)) co_return;
  Note note = *stored;
  mark(asking, id, true);
  double at = isRecording(id) ? m_recorder.elapsed(m_executor.now()) : note.duration;
  auto request = NoteAI::ask(m_workers, m_clients, question, std::move(note), at, config());
  auto answer = co_await std::move(request);
  if (answer) {
    auto saving = amend(id, [&](Note& updated) {
      updated.exchanges.push_back(Note::Exchange{Uuid::random(), question, *answer});
    });
    co_await std::move(saving);
  } else {
    noteError.set("No answer: " + answer.failure().description());
  }
  mark(asking, id, false);
}

Task<void> NoteSession::askLibrary(std::string question) {
  if (blank(question)) co_return;
  if (m_notes.notes().empty()) co_return;
  // Only the newest question's answer is shown: an older, slower one is dropped.
  const Generation::Token asked = m_libraryQuestions.advance();
  askingLibrary.set(true);
  auto request = NoteAI::askAcrossNotes(m_workers, m_clients, question, m_notes.shelf(), config());
  auto answer = co_await std::move(request);
  if (!m_libraryQuestions.isCurrent(asked)) co_return;
  if (answer) {
    libraryAnswer.set(Note::Exchange{Uuid::random(), question, *answer});
  } else {
    libraryAnswer.set(Note::Exchange{Uuid::random(), question, "No answer: " + answer.failure().description()});
  }
  askingLibrary.set(false);
}

bool NoteSession::deleteNote(const Uuid& id) {
  if (isRecording(id)) return false;
  m_notes.deleteNote(id);
  return true;
}

}  // namespace vuro
