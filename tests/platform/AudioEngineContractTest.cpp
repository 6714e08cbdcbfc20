#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

#include "core/async/Pending.h"
#include "platform/fake/FakeAudioEngine.h"
#include "platform/linux/AudioEnginePulse.h"
#include "tests/platform/PulseTestSupport.h"

// What every sound server backend promises, checked on the fake and on the real one against
// the fixture's server, so the fake cannot drift from the real thing.
namespace vuro {
namespace {

using namespace vuro::testing::pulse;

struct Backend {
  const char* name;
  std::function<std::unique_ptr<AudioEngine>(Executor&)> make;
  // Makes blocks flow to the open captures (the real server's flow by themselves).
  std::function<void(AudioEngine&)> pump;
};

void PrintTo(const Backend& backend, std::ostream* out) { *out << backend.name; }

// The fake, scripted like the fixture's server.
std::unique_ptr<AudioEngine> makeFake(Executor& executor) {
  auto engine = std::make_unique<FakeAudioEngine>(executor);
  auto monitor = FakeAudioEngine::source("feed.monitor", "", "", {48000, 2});
  monitor.isMonitor = true;
  engine->devicesAnswer.sources = {monitor, FakeAudioEngine::source("bt_mic", "bluetooth", "headset", {48000, 2}),
                                   FakeAudioEngine::source("builtin_mic", "pci", "internal", {48000, 2})};
  engine->devicesAnswer.defaultSource = "bt_mic";
  return engine;
}

const Backend kBackends[] = {
    {"fake", makeFake, [](AudioEngine& e) { static_cast<FakeAudioEngine&>(e).deliverLevel(0.25f); }},
    {"pulse", [](Executor& ex) -> std::unique_ptr<AudioEngine> { return std::make_unique<AudioEnginePulse>(ex); },
     [](AudioEngine&) {}},
};

class AudioEngineContractTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    requireServer();
    engine = GetParam().make(loop);
  }

  AudioDevices devices() {
    Pending<AudioDevices> answer;
    engine->devices(answer.callback());
    auto listed = await(loop, [](Pending<AudioDevices> p) -> Task<AudioDevices> { co_return co_await p; }(answer));
    EXPECT_TRUE(listed) << "no answer";
    return listed ? *listed : AudioDevices{};
  }

  Result<std::unique_ptr<AudioCapture>> open(std::string source, CaptureHandlers handlers) {
    using Opened = Result<std::unique_ptr<AudioCapture>>;
    Pending<Opened> answer;
    engine->open(std::move(source), std::move(handlers), answer.callback());
    auto opened = await(loop, [](Pending<Opened> p) -> Task<Opened> { co_return co_await p; }(answer));
    if (!opened) return Failure::system("no answer");
    return std::move(*opened);
  }

  RunLoopExecutor loop;
  std::unique_ptr<AudioEngine> engine;
};

TEST_P(AudioEngineContractTest, ListsUsableSourcesAndTheDefault) {
  auto listed = devices();
  ASSERT_EQ(listed.access, AudioAccess::granted) << listed.problem;
  bool defaultListed = false;
  for (const auto& source : listed.sources) {
    SCOPED_TRACE(source.name);
    EXPECT_FALSE(source.name.empty());
    EXPECT_TRUE(source.format.usable());
    defaultListed = defaultListed || source.name == listed.defaultSource;
  }
  EXPECT_TRUE(defaultListed) << listed.defaultSource;
}

TEST_P(AudioEngineContractTest, CapturesInWholeBlocksOfTheSourceFormat) {
  auto listed = devices();
  FromAudio<std::vector<AudioBlock>> blocks;
  CaptureHandlers handlers;
  handlers.onBlock = [&](AudioBlock block) { blocks.with([&](auto& all) { all.push_back(std::move(block)); }); };
  auto capture = open("", handlers);
  ASSERT_TRUE(capture) << capture.failure().description();
  EXPECT_EQ(capture.value()->source().name, listed.defaultSource);
  const AudioFormat format = capture.value()->format();
  EXPECT_TRUE(format.usable());

  ASSERT_TRUE(runUntil(loop, [&] {
    GetParam().pump(*engine);
    return blocks.with([](auto& all) { return all.size() >= 3; });
  }));
  capture.value().reset();  // no more blocks come
  auto received = blocks.with([](auto& all) { return all; });
  for (const auto& block : received) {
    EXPECT_EQ(block.format, format);
    EXPECT_EQ(block.frames(), AudioEngine::kBlockFrames);
    EXPECT_EQ(block.samples.size(), static_cast<std::size_t>(AudioEngine::kBlockFrames * format.channels));
  }
}

TEST_P(AudioEngineContractTest, NamedSourcesOpenAndUnknownOnesAreNoMicrophone) {
  auto builtIn = open("builtin_mic", {});
  ASSERT_TRUE(builtIn) << builtIn.failure().description();
  EXPECT_EQ(builtIn.value()->source().name, "builtin_mic");
  EXPECT_EQ(builtIn.value()->source().formFactor, "internal");

  auto unknown = open("no_such_microphone", {});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.failure().description(), "No microphone found");
}

INSTANTIATE_TEST_SUITE_P(Backends, AudioEngineContractTest, ::testing::ValuesIn(kBackends),
                         [](const ::testing::TestParamInfo<Backend>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace vuro
