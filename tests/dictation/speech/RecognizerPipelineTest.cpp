#include "dictation/RecognizerPipeline.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "core/async/ManualExecutor.h"
#include "core/async/TaskScope.h"
#include "platform/fake/FakeSpeechRecognizer.h"
#include "tests/support/Async.h"

namespace vuro::testing {
namespace {

using Recognized = SpeechRecognizer::Recognized;

class RecognizerPipelineTest : public ::testing::Test {
 protected:
  template <class T>
  std::optional<T> await(Task<T> task) {
    std::optional<T> out;
    m_scope.spawn(into(std::move(task), &out));
    EXPECT_TRUE(runUntil(m_executor, [&] { return out.has_value(); }));
    return out;
  }

  ManualExecutor m_executor;
  WorkerPool m_pool{2};
  FakeSpeechRecognizer m_speech;
  TaskScope m_scope{m_executor};
};

TEST_F(RecognizerPipelineTest, FeedsBlocksPushedBeforeAndAfterTheOpenInOrder) {
  FakeSpeechRecognizer::Script script;
  script.results = {"one", "two"};
  m_speech.setScript(script);
  RecognizerPipeline pipeline(m_executor, m_pool, m_speech);
  pipeline.push(std::vector<float>(100, 0.1f));
  ASSERT_TRUE(await(pipeline.open("en-US", {"Vuro"}, nullptr))->ok());
  pipeline.push(std::vector<float>(50, 0.1f));
  pipeline.close();
  pipeline.push(std::vector<float>(7, 0.1f));  // after the close: dropped
  auto results = await(pipeline.results());
  ASSERT_TRUE(results && results->ok());
  ASSERT_EQ((*results)->size(), 2u);
  EXPECT_EQ((**results)[0].text, "one");
  EXPECT_EQ((**results)[1].text, "two");
  auto opened = m_speech.opened();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].vocabulary, std::vector<std::string>{"Vuro"});
  EXPECT_EQ(opened[0].samples, 150u);
  EXPECT_TRUE(opened[0].finished);
}

TEST_F(RecognizerPipelineTest, ResultsAsTheyAreHeardArriveOnTheExecutorsThread) {
  FakeSpeechRecognizer::Script script;
  script.results = {"hello", "world"};
  m_speech.setScript(script);
  RecognizerPipeline pipeline(m_executor, m_pool, m_speech);
  std::vector<Recognized> heard;
  std::vector<std::thread::id> threads;
  auto onHeard = [&](Recognized r) {
    heard.push_back(std::move(r));
    threads.push_back(std::this_thread::get_id());
  };
  ASSERT_TRUE(await(pipeline.open("en-US", {}, onHeard))->ok());
  pipeline.push(std::vector<float>(10, 0.f));
  pipeline.close();
  ASSERT_TRUE(await(pipeline.results())->ok());
  ASSERT_TRUE(runUntil(m_executor, [&] { return heard.size() == 2; }));
  EXPECT_EQ(heard, (std::vector<Recognized>{{"hello", 0, 1, true, {{"hello", 0, 1}}}, {"world", 1, 2, true, {{"world", 1, 2}}}}));
  for (auto id : threads) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_F(RecognizerPipelineTest, NothingIsHeardAfterCancel) {
  FakeSpeechRecognizer::Script script;
  script.results = {"late"};
  m_speech.setScript(script);
  RecognizerPipeline pipeline(m_executor, m_pool, m_speech);
  int heard = 0;
  ASSERT_TRUE(await(pipeline.open("en-US", {}, [&](Recognized) { ++heard; }))->ok());
  // The finish runs on a worker and its callback is posted; the cancel comes before it runs.
  std::promise<void> release;
  auto held = release.get_future().share();
  m_speech.onFeed([held] { held.wait(); });
  pipeline.push(std::vector<float>(10, 0.f));
  pipeline.close();
  pipeline.cancel();
  release.set_value();
  ASSERT_TRUE(runUntil(m_executor, [&] { return m_speech.opened().at(0).closed; }));
  m_executor.runUntilIdle();
  EXPECT_EQ(heard, 0);
  EXPECT_FALSE(m_speech.opened().at(0).finished);
}

TEST_F(RecognizerPipelineTest, TheFirstFeedErrorOrAFailedOpenIsTheOutcome) {
  FakeSpeechRecognizer::Script script;
  script.feedFailure = Failure::system("feed broke");
  m_speech.setScript(script);
  {
    RecognizerPipeline pipeline(m_executor, m_pool, m_speech);
    ASSERT_TRUE(await(pipeline.open("en-US", {}, nullptr))->ok());
    pipeline.push(std::vector<float>(10, 0.f));
    pipeline.push(std::vector<float>(10, 0.f));
    pipeline.close();
    auto results = await(pipeline.results());
    ASSERT_TRUE(results);
    EXPECT_EQ(results->failure().description(), "feed broke");
  }
  script = {};
  script.openFailure = Failure::system("no model");
  m_speech.setScript(script);
  RecognizerPipeline pipeline(m_executor, m_pool, m_speech);
  auto opened = await(pipeline.open("en-US", {}, nullptr));
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->failure().description(), "no model");
}

}  // namespace
}  // namespace vuro::testing
