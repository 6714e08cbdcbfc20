#include "notes/SystemAudioCapture.h"

#include <gtest/gtest.h>

#include "core/Log.h"
#include "core/Paths.h"
#include "tests/support/RunTask.h"
#include "tests/support/TempHome.h"
#include "tests/support/TextFile.h"
#include "platform/fake/FakeAudioEngine.h"
#include "tests/notes/NotesTestSupport.h"

namespace vuro::testing::notes {
namespace {

AudioSource monitor(AudioFormat format = {48000, 2}) {
  auto source = FakeAudioEngine::source("feed.monitor", "", "", format);
  source.isMonitor = true;
  source.description = "Monitor of Speakers";
  return source;
}

class SystemAudioCaptureTest : public ::testing::Test {
 protected:
  SystemAudioCaptureTest() {
    engine.devicesAnswer.sources = {FakeAudioEngine::source("mic", "pci", "internal"), monitor()};
    engine.devicesAnswer.defaultSource = "mic";
  }
  std::optional<SystemAudioError> start() {
    auto result = runTask(executor, capture.start([this](AudioBlock block) { blocks.push_back(std::move(block)); }));
    return result ? *result : std::optional<SystemAudioError>(SystemAudioError::deviceFailed("never answered"));
  }

  TempHome home;
  ManualExecutor executor;
  FakeAudioEngine engine{executor};
  SystemAudioCapture capture{engine};
  std::vector<AudioBlock> blocks;
};

TEST_F(SystemAudioCaptureTest, RecordsTheMonitorOfTheDefaultOutput) {
  EXPECT_EQ(start(), std::nullopt);
  EXPECT_TRUE(capture.capturing());
  EXPECT_EQ(engine.opened().back(), "@DEFAULT_MONITOR@");
  EXPECT_EQ(capture.format(), (AudioFormat{48000, 2}));
  EXPECT_EQ(capture.source()->name, "feed.monitor");
  engine.deliverLevel(0.25f);
  executor.runUntilIdle();
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].frames(), AudioEngine::kBlockFrames);
  capture.stop();
  capture.stop();
  engine.deliverLevel(0.25f);
  executor.runUntilIdle();
  EXPECT_EQ(blocks.size(), 1u);
  EXPECT_TRUE(engine.capturing().empty());
}

// A new default output, or a monitor stream that broke: the capture opens the default output's
// monitor again and goes on into the same consumer; when it cannot, it says why, once.
TEST_F(SystemAudioCaptureTest, FollowsTheDefaultOutputAndSaysWhenItCannot) {
  std::filesystem::create_directories(paths::logFolder());
  std::vector<std::optional<SystemAudioError>> told;
  auto started = runTask(executor, capture.start([this](AudioBlock block) { blocks.push_back(std::move(block)); },
                                                 [&](std::optional<SystemAudioError> e) { told.push_back(e); }));
  ASSERT_TRUE(started);
  ASSERT_EQ(*started, std::nullopt);
  // Headphones plugged in: their monitor is the default output's now.
  auto headphones = FakeAudioEngine::source("headphones.monitor", "usb", "headphone", {44100, 2});
  headphones.isMonitor = true;
  engine.devicesAnswer.sources.insert(engine.devicesAnswer.sources.begin(), headphones);
  engine.change();
  executor.runUntilIdle();
  EXPECT_EQ(engine.opened().back(), "@DEFAULT_MONITOR@");
  EXPECT_EQ(engine.capturing(), (std::vector<std::string>{"headphones.monitor"}));
  EXPECT_EQ(capture.source()->name, "headphones.monitor");
  EXPECT_EQ(capture.format(), (AudioFormat{44100, 2}));
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], std::nullopt);
  engine.deliverLevel(0.25f);
  executor.runUntilIdle();
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].format, (AudioFormat{44100, 2}));

  // Every output gone: nothing left to record.
  engine.devicesAnswer.sources = {FakeAudioEngine::source("mic", "pci", "internal")};
  engine.change();
  executor.runUntilIdle();
  EXPECT_FALSE(capture.capturing());
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[1], std::optional<SystemAudioError>(SystemAudioError::noMonitor()));
  engine.deliverLevel(0.25f);
  executor.runUntilIdle();
  EXPECT_EQ(blocks.size(), 1u);
  Log::flush();
  std::string log = testing::readText(Log::file());
  EXPECT_NE(log.find("note call audio reattached source=headphones.monitor\n"), std::string::npos) << log;
  EXPECT_NE(log.find("note call audio stopped reason=This computer has no sound output whose audio could be recorded\n"),
            std::string::npos)
      << log;
}

TEST_F(SystemAudioCaptureTest, AChangeAfterStopOpensNothing) {
  EXPECT_EQ(start(), std::nullopt);
  engine.change();
  capture.stop();
  std::size_t opens = engine.opened().size();
  executor.runUntilIdle();
  EXPECT_EQ(engine.opened().size(), opens);
  EXPECT_TRUE(engine.capturing().empty());
}

TEST_F(SystemAudioCaptureTest, StartingTwiceKeepsOneCapture) {
  EXPECT_EQ(start(), std::nullopt);
  EXPECT_EQ(start(), std::nullopt);
  EXPECT_EQ(engine.capturing().size(), 1u);
}

TEST_F(SystemAudioCaptureTest, StopWhileStartingLeavesNothing) {
  engine.holdOpens = true;
  TaskScope scope(executor);
  struct Run {
    static Task<void> go(SystemAudioCapture* c) { (void)co_await c->start([](AudioBlock) {}); }
  };
  scope.spawn(Run::go(&capture));
  executor.runUntilIdle();
  capture.stop();
  engine.releaseOpens();
  executor.runUntilIdle();
  EXPECT_FALSE(capture.capturing());
  EXPECT_TRUE(engine.capturing().empty());
}

TEST_F(SystemAudioCaptureTest, ErrorsOfTheSoundServer) {
  struct Row {
    const char* name;
    std::function<void(FakeAudioEngine&)> script;
    SystemAudioError expected;
  };
  const Row rows[] = {
      {"no server", [](FakeAudioEngine& e) { e.devicesAnswer.access = AudioAccess::noServer; },
       SystemAudioError::noServer()},
      {"refused", [](FakeAudioEngine& e) { e.devicesAnswer.access = AudioAccess::notAllowed; },
       SystemAudioError::permissionDenied()},
      {"no output", [](FakeAudioEngine& e) { e.devicesAnswer.sources.pop_back(); }, SystemAudioError::noMonitor()},
      {"unusable format", [](FakeAudioEngine& e) { e.devicesAnswer.sources.back() = monitor({0, 2}); },
       SystemAudioError::badFormat()},
      {"gone before the open", [](FakeAudioEngine& e) { e.openFailures.push_back(VuroError::noMicrophone()); },
       SystemAudioError::noMonitor()},
      {"stream refused",
       [](FakeAudioEngine& e) { e.openFailures.push_back(Failure::system("The microphone cannot be opened: Bad\nstate")); },
       SystemAudioError::deviceFailed("The microphone cannot be opened: Badstate")},
  };
  for (const auto& row : rows) {
    ManualExecutor ex;
    FakeAudioEngine e{ex};
    e.devicesAnswer.sources = engine.devicesAnswer.sources;
    row.script(e);
    SystemAudioCapture c{e};
    auto result = runTask(ex, c.start([](AudioBlock) {}));
    ASSERT_TRUE(result) << row.name;
    EXPECT_EQ(*result, std::optional<SystemAudioError>(row.expected)) << row.name;
    EXPECT_FALSE(c.capturing()) << row.name;
    EXPECT_TRUE(e.capturing().empty()) << row.name;
  }
}

TEST(SystemAudioErrorTest, Messages) {
  EXPECT_EQ(SystemAudioError::noServer().message(),
            "The sound server cannot be reached, so this computer's audio is not recorded");
  EXPECT_EQ(SystemAudioError::noMonitor().message(), "This computer has no sound output whose audio could be recorded");
  EXPECT_EQ(SystemAudioError::permissionDenied().message(),
            "Allow Vuro to record this computer's audio in the sound server's settings");
  EXPECT_EQ(SystemAudioError::badFormat().message(), "This computer's audio arrives in an unknown format");
  EXPECT_EQ(SystemAudioError::deviceFailed("Connection refused").message(),
            "Recording this computer's audio did not start (Connection refused)");
}

}  // namespace
}  // namespace vuro::testing::notes
