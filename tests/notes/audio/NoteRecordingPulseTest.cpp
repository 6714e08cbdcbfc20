#include <gtest/gtest.h>

#include <string>

#include "core/Services.h"
#include "core/async/RunLoopExecutor.h"
#include "notes/CalendarSource.h"
#include "platform/fake/FakeCalendar.h"
#include "platform/fake/FakeUrlOpener.h"
#include "platform/linux/AudioEnginePulse.h"
#include "platform/linux/SpeechPocketsphinx.h"
#include "tests/platform/PulseTestSupport.h"
#include "tests/support/SpeechFixtures.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestServices.h"
#include "ui/model/MainModel.h"

namespace vuro::testing::notes {
namespace {

using Reply = StandInService::Reply;

class QuietCenter final : public ReminderCenter {
 public:
  Task<bool> replace(std::vector<Reminder>) override { co_return true; }
};

// A second null sink whose monitor is remapped to an input: what is played into it is the
// microphone, while the default output ("feed") is this computer's own audio. Taken down
// again, with the default input as it was.
class DeskMicrophone {
 public:
  DeskMicrophone() {
    m_sink = load({"module-null-sink", "sink_name=desk", "rate=48000"});
    m_source = load({"module-remap-source", "source_name=desk_mic", "master=desk.monitor",
                     "source_properties=\"device.bus=usb device.form_factor=microphone device.description=Desk\""});
    m_ok = !m_sink.empty() && !m_source.empty() && pulse::run({"pactl", "set-default-source", "desk_mic"});
  }
  ~DeskMicrophone() {
    pulse::run({"pactl", "set-default-source", "bt_mic"});
    if (!m_source.empty()) pulse::run({"pactl", "unload-module", m_source});
    if (!m_sink.empty()) pulse::run({"pactl", "unload-module", m_sink});
  }
  bool ok() const { return m_ok; }

 private:
  static std::string load(std::vector<std::string> args) {
    std::string command = "pactl load-module";
    for (auto& a : args) command += " '" + a + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {};
    char buffer[64] = {};
    std::string index = std::fgets(buffer, sizeof buffer, pipe) ? buffer : "";
    ::pclose(pipe);
    while (!index.empty() && (index.back() == '\n' || index.back() == ' ')) index.pop_back();
    return index;
  }
  std::string m_sink, m_source;
  bool m_ok = false;
};

Task<bool> done(Task<void> task) {
  co_await std::move(task);
  co_return true;
}

bool play(const std::string& device) {
  return pulse::run({"pacat", "--playback", "--device=" + device, "--raw", "--format=s16le", "--rate=16000",
                     "--channels=1", pulse::kSpeech});
}

std::string wordsOf(const Note& note, Note::Source side) {
  std::string words;
  for (const auto& s : note.segments)
    if (s.source == side) words += (words.empty() ? "" : " ") + s.text;
  return words;
}

// The main job: both sides of a call recorded into one note, saved live, stopped and
// summarized by the service.
TEST(NoteRecordingPulseTest, RecordsBothSidesOfACallIntoOneNote) {
  pulse::requireServer();
  TempHome home;
  DeskMicrophone desk;
  ASSERT_TRUE(desk.ok()) << "the sound server refused the desk microphone";
  StandInService service;
  service.useAsServer();
  service.script("notes/summary", Reply::json(200, R"({"title":"Directions","summary":"Go forward."})"));
  Config config;
  ASSERT_TRUE(Config::load());
  config = *Config::load();
  config.microphone = "system";
  ASSERT_TRUE(config.write());

  RunLoopExecutor loop;
  Services services(loop, testServices());
  services.load();
  AudioEnginePulse engine(loop);
  SpeechPocketsphinx speech;
  ASSERT_TRUE(speech.prepare("en-US").ok());
  FakeCalendar calendar(loop);
  CalendarSource source(calendar, nullptr);
  QuietCenter center;
  FakeUrlOpener opener;
  Meetings meetings(loop, source, center, opener, [] { return Date::now(); });
  MainModel model(
      MainModel::Parts{loop, services.workers(), services.notes(), services.clients(), engine, speech, meetings});

  model.newNote("", "");
  auto id = *model.openNote.get();
  ASSERT_TRUE(pulse::runUntil(
      loop, [&] { return model.session().recorder().isRecording() || model.session().noteError.get(); }));
  ASSERT_FALSE(model.session().noteError.get()) << *model.session().noteError.get();
  EXPECT_EQ(model.session().recorder().micStats.get().device, "?");

  // Me speaks first, then the other side answers.
  ASSERT_TRUE(play("desk"));
  ASSERT_TRUE(pulse::runUntil(loop, [&] { return services.notes().note(id)->segments.size() >= 1; },
                              std::chrono::seconds(20)));
  ASSERT_TRUE(play("feed"));
  pulse::runUntil(loop, [] { return false; }, std::chrono::milliseconds(800));

  auto stopped = pulse::await(loop, done(model.session().stopRecording(true)), std::chrono::seconds(30));
  ASSERT_TRUE(stopped);
  const Note& note = *services.notes().note(id);
  // speech::kGoForwardWords, written as a sentence.
  EXPECT_EQ(wordsOf(note, Note::Source::me), "Go forward ten meters.");
  EXPECT_EQ(wordsOf(note, Note::Source::them), "Go forward ten meters.");
  ASSERT_FALSE(note.segments.empty());
  EXPECT_EQ(note.segments.front().source, Note::Source::me);
  EXPECT_EQ(note.segments.back().source, Note::Source::them);
  for (std::size_t i = 1; i < note.segments.size(); ++i) EXPECT_LE(note.segments[i - 1].start, note.segments[i].start);
  EXPECT_GT(note.duration, 2 * pulse::kSpeechSeconds);
  EXPECT_LT(note.duration, 60);
  EXPECT_EQ(note.title, "Directions");
  EXPECT_EQ(note.summary, "Go forward.");
  EXPECT_EQ(model.session().recorder().micStats.get().device, "Desk");
  ASSERT_TRUE(model.session().recorder().callStats.get());
  EXPECT_GT(model.session().recorder().callStats.get()->frames, 0);
  EXPECT_FALSE(model.session().noteError.get());
}

}  // namespace
}  // namespace vuro::testing::notes
