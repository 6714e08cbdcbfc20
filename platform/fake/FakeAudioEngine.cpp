#include "platform/fake/FakeAudioEngine.h"

#include <algorithm>

#include "core/async/AliveFlag.h"

namespace vuro {

// One open capture, known to the engine until it is destroyed.
struct FakeAudioEngine::Live {
  AudioSource source;
  CaptureHandlers handlers;
  AliveFlag open;
};

namespace {

class FakeCapture final : public AudioCapture {
 public:
  FakeCapture(std::shared_ptr<std::vector<FakeAudioEngine::Live*>> registry,
              std::unique_ptr<FakeAudioEngine::Live> live)
      : m_registry(std::move(registry)), m_live(std::move(live)) {
    m_registry->push_back(m_live.get());
  }
  ~FakeCapture() override {
    m_live->open.revoke();
    std::erase(*m_registry, m_live.get());
  }
  const AudioSource& source() const override { return m_live->source; }
  AudioFormat format() const override { return m_live->source.format; }

 private:
  std::shared_ptr<std::vector<FakeAudioEngine::Live*>> m_registry;
  std::unique_ptr<FakeAudioEngine::Live> m_live;
};

}  // namespace

FakeAudioEngine::FakeAudioEngine(Executor& executor) : m_executor(executor) {
  devicesAnswer.access = AudioAccess::granted;
}

FakeAudioEngine::~FakeAudioEngine() = default;

AudioSource FakeAudioEngine::source(std::string name, std::string bus, std::string formFactor, AudioFormat format) {
  AudioSource s;
  s.description = name + " microphone";
  s.name = std::move(name);
  s.bus = std::move(bus);
  s.formFactor = std::move(formFactor);
  s.format = format;
  return s;
}

void FakeAudioEngine::devices(std::function<void(AudioDevices)> done) {
  m_executor.post([done = std::move(done), answer = devicesAnswer] { done(answer); });
}

void FakeAudioEngine::open(std::string source, CaptureHandlers handlers,
                           std::function<void(Result<std::unique_ptr<AudioCapture>>)> done) {
  m_requested.push_back(source);
  if (holdOpens) {
    m_held.push_back({std::move(source), std::move(handlers), std::move(done)});
    return;
  }
  answerOpen(std::move(source), std::move(handlers), std::move(done));
}

void FakeAudioEngine::releaseOpens() {
  holdOpens = false;
  while (!m_held.empty()) {
    auto held = std::move(m_held.front());
    m_held.pop_front();
    answerOpen(std::move(held.source), std::move(held.handlers), std::move(held.done));
  }
}

void FakeAudioEngine::answerOpen(std::string source, CaptureHandlers handlers,
                                 std::function<void(Result<std::unique_ptr<AudioCapture>>)> done) {
  auto answer = [this, &done](Result<std::unique_ptr<AudioCapture>> result) {
    auto shared = std::make_shared<Result<std::unique_ptr<AudioCapture>>>(std::move(result));
    m_executor.post([done, shared] { done(std::move(*shared)); });
  };
  if (!openFailures.empty()) {
    auto failure = openFailures.front();
    openFailures.pop_front();
    return answer(failure);
  }
  if (devicesAnswer.access != AudioAccess::granted) {
    return answer(Failure::system("The sound server cannot be reached: " + devicesAnswer.problem));
  }
  std::string name = source.empty() ? devicesAnswer.defaultSource : source;
  // Like the server, the monitor of the default output by its special name: here the first monitor.
  bool defaultMonitor = name == "@DEFAULT_MONITOR@";
  auto found = std::find_if(devicesAnswer.sources.begin(), devicesAnswer.sources.end(),
                            [&](const AudioSource& s) { return defaultMonitor ? s.isMonitor : s.name == name; });
  if (name.empty() || found == devicesAnswer.sources.end() || !found->format.usable()) {
    return answer(VuroError::noMicrophone());
  }
  auto live = std::make_unique<Live>();
  live->source = *found;
  live->handlers = std::move(handlers);
  answer(std::unique_ptr<AudioCapture>(std::make_unique<FakeCapture>(m_live, std::move(live))));
}

// The caller's thread stands for the audio thread: blocks are handed over at once, to the
// captures open now (a copy of the list: a handler may not close its own, but others may go).
void FakeAudioEngine::deliver(const AudioBlock& block) {
  for (auto* live : std::vector<Live*>(*m_live)) {
    if (std::find(m_live->begin(), m_live->end(), live) == m_live->end()) continue;
    auto open = live->open.token();
    auto onBlock = live->handlers.onBlock;
    if (open && onBlock) onBlock(block);
  }
}

void FakeAudioEngine::deliverLevel(float value) {
  for (auto* live : std::vector<Live*>(*m_live)) {
    if (std::find(m_live->begin(), m_live->end(), live) == m_live->end()) continue;
    AudioBlock block;
    block.format = live->source.format;
    block.samples.assign(static_cast<std::size_t>(kBlockFrames * block.format.channels), value);
    auto open = live->open.token();
    auto onBlock = live->handlers.onBlock;
    if (open && onBlock) onBlock(std::move(block));
  }
}

void FakeAudioEngine::change() {
  for (auto* live : *m_live) {
    m_executor.post([open = live->open.token(), onChange = live->handlers.onChange] {
      if (open && onChange) onChange();
    });
  }
}

std::vector<std::string> FakeAudioEngine::capturing() const {
  std::vector<std::string> names;
  for (auto* live : *m_live) names.push_back(live->source.name);
  return names;
}

}  // namespace vuro
