#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "core/async/ManualExecutor.h"
#include "dictation/LiveDictation.h"
#include "platform/linux/AudioEnginePulse.h"
#include "platform/linux/SpeechPocketsphinx.h"
#include "tests/support/Async.h"
#include "tests/support/SpeechFixtures.h"
#include "tests/support/TempHome.h"

namespace vuro {
namespace {

namespace speech = testing::speech;
using testing::into;

// Real speech played into the test sound server's sink is heard by its microphones and
// recognized while it plays.
TEST(LiveDictationPulse, RecognizesSpeechPlayedIntoTheMicrophone) {
  ASSERT_NE(std::getenv("PULSE_SERVER"), nullptr) << "the suite's sound server fixture is missing";
  testing::TempHome home;
  auto wav = speech::goForwardWav(home.path());

  ManualExecutor executor;
  WorkerPool pool(2);
  AudioEnginePulse engine(executor);
  SpeechPocketsphinx recognizer;
  ASSERT_TRUE(recognizer.prepare("en-US").ok());
  TaskScope scope(executor);

  auto runUntil = [&](const std::function<bool()>& done) {
    return testing::runUntil(executor, done, std::chrono::seconds(20));
  };

  LiveDictation live(executor, pool, engine, recognizer);
  std::atomic<int> blocks{0};
  live.start("en-US", {}, "auto", [&](float) { ++blocks; });
  std::optional<Result<void>> setup;
  scope.spawn(into(live.setup(), &setup));
  ASSERT_TRUE(runUntil([&] { return setup.has_value(); }));
  ASSERT_TRUE(setup->ok()) << setup->failure().description();

  std::atomic<bool> played{false};
  int status = -1;
  std::thread player([&] {
    status = std::system(("paplay --device=feed '" + wav.string() + "'").c_str());
    played = true;
  });
  ASSERT_TRUE(runUntil([&] { return played.load(); }));
  player.join();
  ASSERT_EQ(status, 0);
  // What the server still holds in its buffers arrives within a few blocks.
  int after = blocks + 12;
  ASSERT_TRUE(runUntil([&] { return blocks >= after; }));

  std::optional<Result<std::string>> text;
  scope.spawn(into(live.finish(), &text));
  ASSERT_TRUE(runUntil([&] { return text.has_value(); }));
  ASSERT_TRUE(text->ok()) << text->failure().description();
  EXPECT_EQ(text->value(), "Go forward ten meters.");  // speech::kGoForwardWords, written
  EXPECT_EQ(live.mic().stats().device, "Built-in");  // "auto" leaves the Bluetooth headset
}

}  // namespace
}  // namespace vuro
