#include "dictation/LiveDictation.h"

#include "dictation/Resampler.h"
#include "dictation/SentenceWriter.h"
#include "dictation/Transcriber.h"

namespace vuro {

LiveDictation::LiveDictation(Executor& executor, WorkerPool& pool, AudioEngine& engine, SpeechRecognizer& speech)
    : m_executor(executor), m_speech(speech), m_pipeline(executor, pool, speech), m_mic(engine), m_scope(executor) {}

LiveDictation::~LiveDictation() = default;

void LiveDictation::start(std::string localeIdentifier, std::vector<std::string> vocabulary, std::string microphone,
                          LevelHandler level) {
  m_started = true;
  m_vocabulary = vocabulary;
  m_scope.spawn(runSetup(std::move(localeIdentifier), std::move(vocabulary), std::move(microphone), std::move(level)));
}

Task<void> LiveDictation::runSetup(std::string localeIdentifier, std::vector<std::string> vocabulary,
                                   std::string microphone, LevelHandler level) {
  auto locale = Transcriber::resolve(m_speech, localeIdentifier);
  if (!locale) co_return m_setup.set(locale.failure());
  // A dictation never loads a model that is not installed; the launch prepares it.
  if (!m_speech.hasModel(*locale)) co_return m_setup.set(VuroError::noSpeechModel());

  RecognizerPipeline* pipeline = &m_pipeline;  // the microphone stops before the pipeline goes
  auto resampler = std::make_shared<Resampler>(AudioFormat{SpeechRecognizer::sampleRate, 1});
  // On the audio thread: the pipeline takes blocks from any thread, the level goes to the main.
  auto onBlock = [pipeline, resampler, level, executor = &m_executor](const AudioBlock& block, float blockLevel) {
    if (level) executor->post([level, blockLevel] { level(blockLevel); });
    if (auto converted = resampler->convert(block)) pipeline->push(std::move(converted->samples));
  };
  auto starting = m_mic.start(std::move(microphone), std::move(onBlock));
  auto started = co_await std::move(starting);
  if (!started) co_return m_setup.set(started.failure());

  // Blocks captured meanwhile wait in the pipeline and are recognized in order.
  auto opening = m_pipeline.open(std::move(locale).value(), std::move(vocabulary), nullptr);
  auto opened = co_await std::move(opening);
  m_setup.set(opened);
}

Task<Result<void>> LiveDictation::setup() {
  if (!m_started) co_return Result<void>{};
  auto setupDone = m_setup.wait();
  co_return co_await setupDone;
}

Task<Result<std::string>> LiveDictation::finish() {
  if (!m_started) co_return std::string();
  auto setupDone = m_setup.wait();
  auto setup = co_await setupDone;
  m_mic.stop();
  m_pipeline.close();
  if (!setup) co_return setup.failure();
  auto heard = m_pipeline.results();
  auto results = co_await std::move(heard);
  if (!results) co_return results.failure();
  co_return SentenceWriter(m_vocabulary).write(*results);
}

void LiveDictation::cancel() { m_scope.spawn(runCancel()); }

Task<void> LiveDictation::runCancel() {
  if (m_started) {
    auto setupDone = m_setup.wait();
    (void)co_await setupDone;
  }
  m_mic.stop();
  m_pipeline.cancel();
}

}  // namespace vuro
