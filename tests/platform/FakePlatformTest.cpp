#include "platform/fake/FakePlatform.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/async/ManualExecutor.h"
#include "tests/support/TempHome.h"

namespace vuro::testing {
namespace {

TEST(FakePlatform, HandsOutEveryFacilityWithAHandleOnEachFake) {
  ManualExecutor executor;
  FakePlatform fake = makeFakePlatform(executor);
  Platform& platform = fake.platform;
  EXPECT_EQ(platform.audio.get(), &fake.audio());
  EXPECT_EQ(platform.speech.get(), &fake.speech());
  EXPECT_EQ(platform.audioFiles.get(), &fake.audioFiles());
  EXPECT_EQ(platform.device.get(), &fake.device());
  EXPECT_EQ(platform.keys.get(), &fake.keys());
  EXPECT_EQ(platform.keySynth.get(), &fake.keySynth());
  EXPECT_EQ(platform.accessibility.get(), &fake.accessibility());
  EXPECT_EQ(platform.clipboard.get(), &fake.clipboard());
  EXPECT_EQ(platform.device->deviceName(), "Test computer");
  EXPECT_EQ(platform.calendar.get(), &fake.calendar());
  EXPECT_EQ(platform.notifications.get(), &fake.notifications());
  EXPECT_EQ(platform.urls.get(), &fake.urls());
  ASSERT_TRUE(platform.aacWriter);
}

TEST(FakePlatform, TrustAnswersAtOnceAndAnnouncesItsChangesFromTheQueue) {
  ManualExecutor executor;
  FakePlatform fake = makeFakePlatform(executor);
  FakeAccessibility& accessibility = fake.accessibility();
  std::vector<bool> told;
  Subscription watch = accessibility.trustChanged.connect([&](bool trusted) { told.push_back(trusted); });
  accessibility.setTrusted(false);
  EXPECT_FALSE(accessibility.trusted());
  EXPECT_TRUE(told.empty());  // announced from the queue, never inline
  accessibility.setTrusted(false);
  executor.runUntilIdle();
  EXPECT_EQ(told, std::vector<bool>{false});
  accessibility.setTrusted(true);
  executor.runUntilIdle();
  EXPECT_EQ(told, (std::vector<bool>{false, true}));
}

TEST(FakePlatform, AnAnnouncementQueuedForAGoneFacilityIsDropped) {
  ManualExecutor executor;
  {
    FakeAccessibility accessibility(executor);
    accessibility.setTrusted(false);
  }
  executor.runUntilIdle();
}

TEST(FakePlatform, WritersKeepTheSamplesAndLeaveTheFile) {
  TempHome home;
  ManualExecutor executor;
  FakePlatform fake = makeFakePlatform(executor);
  auto writer = fake.platform.aacWriter(home.path() / "a.m4a");
  ASSERT_TRUE(writer.ok());
  std::vector<float> samples{0.5f, -0.5f};
  ASSERT_TRUE((*writer)->write(samples).ok());
  ASSERT_TRUE((*writer)->close().ok());
  EXPECT_TRUE(std::filesystem::exists(home.path() / "a.m4a"));
  EXPECT_FALSE(fake.platform.aacWriter(home.path() / "a.m4a").ok());  // never over a file
  fake.aacWriters.failNextOpen(Failure::system("full"));
  EXPECT_FALSE(fake.platform.aacWriter(home.path() / "b.m4a").ok());
  auto written = fake.aacWriters.written();
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].samples, samples);
  EXPECT_TRUE(written[0].closed);
}

TEST(FakePlatform, AudioFilesComeInSecondsAndUnknownOnesFail) {
  ManualExecutor executor;
  FakePlatform fake = makeFakePlatform(executor);
  fake.audioFiles().files["a.wav"] = std::vector<float>(AudioFileReader::sampleRate * 2 + 10, 0.25f);
  std::vector<std::size_t> blocks;
  auto read = fake.platform.audioFiles->read("a.wav", [&](std::span<const float> s) -> Result<void> {
    blocks.push_back(s.size());
    return {};
  });
  EXPECT_TRUE(read.ok());
  EXPECT_EQ(blocks, (std::vector<std::size_t>{16000, 16000, 10}));
  EXPECT_FALSE(fake.platform.audioFiles->read("b.wav", [](std::span<const float>) -> Result<void> { return {}; }).ok());
}

}  // namespace
}  // namespace vuro::testing
