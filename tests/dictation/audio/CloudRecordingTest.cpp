#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <regex>

#include "core/async/ManualExecutor.h"
#include "tests/support/RunTask.h"
#include "dictation/CloudRecording.h"
#include "dictation/RecordingFolder.h"
#include "platform/fake/FakeAudioEngine.h"
#include "platform/linux/AacFileWriterFfmpeg.h"

namespace vuro {
namespace {

unsigned modeOf(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

// Records what reaches the file instead of encoding it.
struct WriterLog {
  std::int64_t samples = 0;
  int writes = 0;
  bool closed = false;
  bool failClose = false;
};

class LoggingWriter final : public AacFileWriter {
 public:
  LoggingWriter(std::shared_ptr<WriterLog> log, const std::filesystem::path& file) : m_log(std::move(log)) {
    std::ofstream(file) << "";
  }
  Result<void> write(std::span<const float> samples) override {
    EXPECT_FALSE(m_log->closed) << "written after close";
    m_log->samples += static_cast<std::int64_t>(samples.size());
    ++m_log->writes;
    return {};
  }
  Result<void> close() override {
    m_log->closed = true;
    if (m_log->failClose) return Failure::system("The recording cannot be completed: No space left on device");
    return {};
  }

 private:
  std::shared_ptr<WriterLog> m_log;
};

class CloudRecordingTest : public ::testing::Test {
 protected:
  CloudRecordingTest() {
    engine.devicesAnswer.sources = {FakeAudioEngine::source("mic", "pci", "internal", {48000, 1})};
    engine.devicesAnswer.defaultSource = "mic";
  }

  AacFileWriter::Factory logging() {
    return [log = log](const std::filesystem::path& file) -> Result<std::unique_ptr<AacFileWriter>> {
      return std::unique_ptr<AacFileWriter>(std::make_unique<LoggingWriter>(log, file));
    };
  }

  ManualExecutor executor;
  FakeAudioEngine engine{executor};
  std::shared_ptr<WriterLog> log = std::make_shared<WriterLog>();
};

TEST_F(CloudRecordingTest, PrivateFileWithFreshNameEachTime) {
  auto oldMask = ::umask(0);  // even a careless umask leaves the voice private
  CloudRecording first(executor, engine, openAacFileWriter);
  CloudRecording second(executor, engine, openAacFileWriter);
  EXPECT_NE(first.path(), second.path());
  const std::regex name("vuro-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.m4a");
  for (auto* rec : {&first, &second}) {
    EXPECT_TRUE(std::regex_match(rec->path().filename().string(), name)) << rec->path();
    EXPECT_EQ(rec->path().parent_path(), RecordingFolder::location());
    EXPECT_FALSE(std::filesystem::exists(rec->path()));  // nothing on disk before the start
  }

  std::vector<float> levels;
  first.start("auto", [&](float level) { levels.push_back(level); });
  executor.runUntilIdle();
  engine.deliverLevel(0.3f);
  engine.deliverLevel(0.3f);
  executor.runUntilIdle();
  auto finished = runTask(executor, first.finish());
  ::umask(oldMask);
  ASSERT_TRUE(finished && *finished) << (finished && !*finished ? finished->failure().description() : "");
  EXPECT_EQ(finished->value(), first.path());
  EXPECT_EQ(modeOf(first.path().parent_path()), 0700u);
  EXPECT_EQ(modeOf(first.path()), 0600u);
  EXPECT_GT(std::filesystem::file_size(first.path()), 0u);
  EXPECT_EQ(levels.size(), 2u);
  EXPECT_EQ(first.mic().stats().frames, 2 * 2048);
  CloudRecording::discard(first.path());
  EXPECT_FALSE(std::filesystem::exists(first.path()));
  CloudRecording::discard(first.path());  // already gone: nothing happens
}

TEST_F(CloudRecordingTest, WritesSixteenKilohertzAndNothingAfterClose) {
  CloudRecording rec(executor, engine, logging());
  rec.start("system", nullptr);
  executor.runUntilIdle();
  for (int i = 0; i < 3; ++i) engine.deliverLevel(0.2f);
  executor.runUntilIdle();
  EXPECT_EQ(log->writes, 3);
  EXPECT_NEAR(static_cast<double>(log->samples), 3 * 2048.0 / 3, 2);

  auto finished = runTask(executor, rec.finish());
  ASSERT_TRUE(finished && *finished);
  EXPECT_TRUE(log->closed);
  engine.deliverLevel(0.2f);
  executor.runUntilIdle();
  EXPECT_EQ(log->writes, 3);
  CloudRecording::discard(rec.path());
}

TEST_F(CloudRecordingTest, FinishWaitsForASetupStillRunning) {
  engine.holdOpens = true;
  CloudRecording rec(executor, engine, openAacFileWriter);
  rec.start("auto", nullptr);
  std::optional<Result<std::filesystem::path>> finished;
  {
    TaskScope scope(executor);
    auto run = [](CloudRecording* r, std::optional<Result<std::filesystem::path>>* out) -> Task<void> {
      out->emplace(co_await r->finish());
    };
    scope.spawn(run(&rec, &finished));
    executor.runUntilIdle();
    EXPECT_FALSE(finished);  // still waiting for the microphone
    engine.releaseOpens();
    executor.runUntilIdle();
  }
  ASSERT_TRUE(finished && *finished);
  EXPECT_TRUE(engine.capturing().empty());
  EXPECT_EQ(rec.mic().stats().frames, 0);
  EXPECT_GT(std::filesystem::file_size(rec.path()), 0u);  // short, but a complete file
  CloudRecording::discard(rec.path());
}

TEST_F(CloudRecordingTest, FailedSetupFailsFinishAndLeavesNoFile) {
  engine.devicesAnswer.sources.clear();
  CloudRecording rec(executor, engine, logging());
  rec.start("auto", nullptr);
  executor.runUntilIdle();
  auto ready = runTask(executor, rec.setup());
  ASSERT_TRUE(ready);
  ASSERT_FALSE(*ready);
  EXPECT_EQ(ready->failure().description(), "No microphone found");

  auto finished = runTask(executor, rec.finish());
  ASSERT_TRUE(finished);
  ASSERT_FALSE(*finished);
  EXPECT_EQ(finished->failure().description(), "No microphone found");
  EXPECT_TRUE(log->closed);
  EXPECT_FALSE(std::filesystem::exists(rec.path()));
}

TEST_F(CloudRecordingTest, FileThatCannotBeCompletedFailsAndIsDeleted) {
  log->failClose = true;
  CloudRecording rec(executor, engine, logging());
  rec.start("auto", nullptr);
  executor.runUntilIdle();
  engine.deliverLevel(0.5f);
  executor.runUntilIdle();
  ASSERT_TRUE(std::filesystem::exists(rec.path()));
  auto finished = runTask(executor, rec.finish());
  ASSERT_TRUE(finished);
  ASSERT_FALSE(*finished);
  EXPECT_EQ(finished->failure().description(), "The recording cannot be completed: No space left on device");
  EXPECT_FALSE(std::filesystem::exists(rec.path()));
  EXPECT_TRUE(engine.capturing().empty());
}

TEST_F(CloudRecordingTest, CancelStopsAndDeletes) {
  struct Case {
    const char* name;
    bool holdMicrophone;  // cancelled while the setup waits for the microphone
  };
  for (auto c : {Case{"while setting up", true}, Case{"while recording", false}}) {
    SCOPED_TRACE(c.name);
    engine.holdOpens = c.holdMicrophone;
    auto rec = std::make_unique<CloudRecording>(executor, engine, openAacFileWriter);
    rec->start("auto", nullptr);
    executor.runUntilIdle();
    ASSERT_TRUE(std::filesystem::exists(rec->path()));
    rec->cancel();
    EXPECT_FALSE(std::filesystem::exists(rec->path()));
    engine.releaseOpens();
    executor.runUntilIdle();
    EXPECT_TRUE(engine.capturing().empty());
    EXPECT_FALSE(std::filesystem::exists(rec->path()));
    rec.reset();
    executor.runUntilIdle();
  }
}

TEST_F(CloudRecordingTest, DroppedUnfinishedRecordingDeletesItsFile) {
  auto rec = std::make_unique<CloudRecording>(executor, engine, openAacFileWriter);
  rec->start("auto", nullptr);
  executor.runUntilIdle();
  auto file = rec->path();
  ASSERT_TRUE(std::filesystem::exists(file));
  rec.reset();
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(engine.capturing().empty());
}

TEST_F(CloudRecordingTest, FileThatCannotBeMadeFailsAndNothingIsDeleted) {
  CloudRecording rec(executor, engine, openAacFileWriter);
  ASSERT_TRUE(RecordingFolder::ensure(rec.path().parent_path()));
  std::ofstream(rec.path()) << "someone else's";  // the name is taken
  rec.start("auto", nullptr);
  executor.runUntilIdle();
  auto ready = runTask(executor, rec.setup());
  ASSERT_TRUE(ready);
  EXPECT_FALSE(*ready);
  EXPECT_TRUE(engine.opened().empty());  // the microphone was never started
  rec.cancel();
  EXPECT_TRUE(std::filesystem::exists(rec.path()));
  std::filesystem::remove(rec.path());
}

TEST(CloudRecordingSweep, AtStartTheRecordingsAnEarlierRunKeptGo) {
  auto folder = std::filesystem::temp_directory_path() / ("vuro-sweep-test-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  ASSERT_TRUE(RecordingFolder::ensure(folder));
  struct Case {
    std::string name;
    bool old, goes;
  };
  const Case cases[] = {
      {"vuro-0E6C7A8B-1111-4222-8333-444455556666.m4a", true, true},
      {"vuro-1E6C7A8B-1111-4222-8333-444455556666.m4a", false, false},  // being recorded now
      {"vuro-not-a-uuid-at-all-but-as-long-as-one.m4a", true, false},
      {"vuro-0E6C7A8B-1111-4222-8333-444455556666.wav", true, false},
      {"vuro.sock", true, false},
  };
  for (const auto& c : cases) {
    std::ofstream(folder / c.name) << "audio";
    if (c.old)
      std::filesystem::last_write_time(folder / c.name,
                                       std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5));
  }
  EXPECT_EQ(CloudRecording::sweepKept(folder), 1u);
  for (const auto& c : cases) EXPECT_EQ(std::filesystem::exists(folder / c.name), !c.goes) << c.name;
  std::filesystem::remove_all(folder);
}

TEST(RecordingFolderTest, OnlyAPrivateFolderOfOursIsUsed) {
  auto base = std::filesystem::temp_directory_path() / ("vuro-folder-test-" + std::to_string(::getpid()));
  std::filesystem::remove_all(base);
  std::filesystem::create_directories(base);

  auto fresh = base / "fresh";
  ASSERT_TRUE(RecordingFolder::ensure(fresh));
  EXPECT_EQ(modeOf(fresh), 0700u);

  auto loose = base / "loose";
  std::filesystem::create_directory(loose);
  ::chmod(loose.c_str(), 0755);
  ASSERT_TRUE(RecordingFolder::ensure(loose));
  EXPECT_EQ(modeOf(loose), 0700u);

  auto link = base / "link";
  std::filesystem::create_directory_symlink(fresh, link);
  EXPECT_FALSE(RecordingFolder::ensure(link));

  auto file = base / "file";
  std::ofstream(file) << "";
  EXPECT_FALSE(RecordingFolder::ensure(file));

  // Someone else's folder, whoever runs the test (root included): ours seen as another user's.
  auto foreign = base / "foreign";
  std::filesystem::create_directory(foreign);
  ::chmod(foreign.c_str(), 0700);
  auto refused = RecordingFolder::ensure(foreign, ::geteuid() + 1);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.failure().description().find("is not ours"), std::string::npos);
  EXPECT_EQ(modeOf(foreign), 0700u);
  std::filesystem::remove_all(base);
}

}  // namespace
}  // namespace vuro
