#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/NotesStore.h"
#include "platform/fake/FakeAudioEngine.h"
#include "tests/notes/NotesTestSupport.h"
#include "tests/ui/WindowFixture.h"

namespace vuro::testing {

// A window's services with a microphone and this computer's output to record from, and the
// stand-in service answering summaries and questions.
class NoteFixture : public WindowFixture {
 protected:
  using Reply = StandInService::Reply;
  using Recognized = SpeechRecognizer::Recognized;

  NoteFixture() {
    service.script("notes/summary", Reply::json(200, R"({"title":"Plan","summary":"We agreed."})"));
    service.script("notes/ask", Reply::json(200, R"({"answer":"You missed the budget."})"));
    auto monitor = FakeAudioEngine::source("speakers.monitor", "", "", {48000, 1});
    monitor.isMonitor = true;
    fake.audio().devicesAnswer.sources = {FakeAudioEngine::source("mic", "pci", "internal"), monitor};
    fake.audio().devicesAnswer.defaultSource = "mic";
  }

  NotesStore& notes() { return services.notes(); }
  Uuid saveNote(std::vector<Note::Segment> segments = {}, std::string summary = "", double duration = 0,
                std::string title = "Standup") {
    Note note;
    note.title = std::move(title);
    note.created = Date{kNow - 3600};
    note.duration = duration;
    note.segments = std::move(segments);
    note.summary = std::move(summary);
    Uuid id = note.id;
    notes().save(std::move(note));
    return id;
  }
  void addSegment(const Uuid& id, Note::Segment segment) {
    Note note = *notes().note(id);
    note.segments.push_back(std::move(segment));
    notes().save(std::move(note));
  }
  bool until(const std::function<bool()>& ready) { return notes::drainUntil(executor, ready); }
  // Starts recording `id` and waits until it records, with sound on both sides.
  void record(const Uuid& id) {
    model().spawn(model().session().startRecording(id));
    ASSERT_TRUE(until([&] { return model().session().recorder().isRecording(); }));
    fake.audio().deliverLevel(0.5f);
    executor.runUntilIdle();
  }
  void say(std::size_t stream, Recognized r) {
    speech.say(stream, std::move(r));
    until([] { return true; });
    executor.runUntilIdle();
  }
};

}  // namespace vuro::testing
