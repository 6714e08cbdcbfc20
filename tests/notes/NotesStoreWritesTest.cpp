#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <optional>

#include "core/Files.h"
#include "core/NotesStore.h"
#include "core/async/WorkerPool.h"
#include "tests/support/TempHome.h"

namespace vuro::testing::notes {
namespace {

// The store's background writes, with the one writing thread held until the test lets it go.
class NotesStoreWritesTest : public ::testing::Test {
 protected:
  NotesStoreWritesTest() {
    note.title = "Standup";
    note.duration = 0;
  }
  ~NotesStoreWritesTest() override { letGo(); }

  void hold() {
    m_gate.emplace();
    auto entered = std::make_shared<std::promise<void>>();
    auto in = entered->get_future();
    workers.submit([entered, held = m_gate->get_future().share()] {
      entered->set_value();
      held.wait();
    });
    in.wait();
  }
  void letGo() {
    if (m_gate) m_gate->set_value();
    m_gate.reset();
  }
  Note withSegments(int count) {
    Note n = note;
    for (int i = 0; i < count; ++i) n.segments.push_back({double(i), Note::Source::me, "words " + std::to_string(i)});
    return n;
  }
  // The note as its file holds it, or none.
  std::optional<Note> onDisk() {
    auto text = files::readAll(Note::fileFor(note.id));
    if (!text) return std::nullopt;
    auto read = Note::fromFileText(*text);
    return read ? std::optional<Note>(*read) : std::nullopt;
  }

  TempHome home;
  WorkerPool workers{1};
  NotesStore store;
  Note note;

 private:
  std::optional<std::promise<void>> m_gate;
};

TEST_F(NotesStoreWritesTest, TheStoreChangesAtOnceAndTheLastWriteWins) {
  store.save(note);
  hold();
  int changes = 0;
  auto counting = store.changed.connect([&](const ListChange&) { ++changes; });
  for (int n = 1; n <= 3; ++n) store.saveInBackground(withSegments(n), workers);
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(store.note(note.id)->segments.size(), 3u);
  ASSERT_TRUE(onDisk());
  EXPECT_TRUE(onDisk()->segments.empty());  // not written on this thread
  letGo();
  store.flush();
  EXPECT_EQ(onDisk(), withSegments(3));
}

TEST_F(NotesStoreWritesTest, ASaveOrDeleteSupersedesTheWritesStillWaiting) {
  store.save(note);
  hold();
  store.saveInBackground(withSegments(2), workers);
  Note stopped = withSegments(3);
  stopped.duration = 42;
  store.save(stopped);  // the stop's final save, written at once
  EXPECT_EQ(onDisk(), stopped);
  letGo();
  store.flush();
  EXPECT_EQ(onDisk(), stopped);

  hold();
  store.saveInBackground(withSegments(4), workers);
  store.deleteNote(note.id);
  letGo();
  store.flush();
  EXPECT_FALSE(onDisk());
}

TEST_F(NotesStoreWritesTest, WritesStillWaitingLandWhenTheStoreGoes) {
  auto quitting = std::make_unique<NotesStore>();
  quitting->save(note);
  hold();
  quitting->saveInBackground(withSegments(5), workers);
  quitting.reset();  // the quit: the worker is still busy
  EXPECT_EQ(onDisk(), withSegments(5));
}

TEST_F(NotesStoreWritesTest, APoolThatTakesNoMoreJobsWritesOnTheCallersThread) {
  store.save(note);
  workers.shutdown();
  store.saveInBackground(withSegments(1), workers);
  EXPECT_EQ(onDisk(), withSegments(1));
}

}  // namespace
}  // namespace vuro::testing::notes
