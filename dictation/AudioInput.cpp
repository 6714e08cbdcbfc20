#include "dictation/AudioInput.h"

#include <algorithm>
#include <cmath>

#include "dictation/Microphone.h"
#include "core/async/Pending.h"

namespace vuro {

AudioInput::AudioInput(AudioEngine& engine) : m_engine(engine) {}

AudioInput::~AudioInput() { stop(); }

void AudioInput::consumeWith(BlockHandler onBlock) {
  m_consuming = static_cast<bool>(onBlock);
  std::lock_guard deliver(m_delivery->lock);
  m_delivery->generation = m_generation;
  m_delivery->onBlock = std::move(onBlock);
}

Task<Result<void>> AudioInput::start(std::string mode, BlockHandler onBlock) {
  const auto generation = ++m_generation;
  consumeWith(nullptr);
  m_capture.reset();

  Pending<AudioDevices> listed;
  m_engine.devices(listed.callback());
  AudioDevices devices = co_await listed;
  if (generation != m_generation) co_return Result<void>{};

  // Device choice never fails: without an answer the default input is used, named "?".
  auto preferred = Microphone::preferred(mode, devices);
  std::string name = "?";
  if (preferred) {
    m_source = preferred->name;
    name = preferred->description;
  } else {
    m_source.clear();
    for (const auto& source : devices.sources) {
      if (!devices.defaultSource.empty() && source.name == devices.defaultSource) name = source.description;
    }
  }
  {
    std::lock_guard guard(m_delivery->meterLock);
    m_delivery->meter = AudioStats::named(name);
  }
  consumeWith(std::move(onBlock));

  Pending<Result<std::unique_ptr<AudioCapture>>> opening;
  m_engine.open(m_source, handlers(), opening.callback());
  auto opened = co_await opening;
  // Stopped while opening: the capture just made closes as it goes out of scope.
  if (generation != m_generation) co_return Result<void>{};
  if (!opened) co_return opened.failure();
  m_capture = std::move(opened.value());
  co_return Result<void>{};
}

CaptureHandlers AudioInput::handlers() {
  AliveFlag::Token alive = m_alive.token();
  const auto generation = m_generation;
  CaptureHandlers handlers;
  handlers.onBlock = [delivery = m_delivery, generation](AudioBlock block) { delivery->deliver(generation, block); };
  handlers.onChange = [this, alive, generation] {
    if (alive && generation == m_generation) configurationChanged();
  };
  return handlers;
}

void AudioInput::Delivery::deliver(std::uint64_t of, const AudioBlock& block) {
  std::lock_guard held(lock);
  if (of != generation || !onBlock) return;
  const float level = loudness(block);
  {
    std::lock_guard guard(meterLock);
    meter.count(block.frames(), level);
  }
  // A copy: the consumer may stop this capture from inside its handler.
  if (auto handler = onBlock) handler(block, level);
}

void AudioInput::configurationChanged() {
  if (!m_consuming) return;
  {
    std::lock_guard guard(m_delivery->meterLock);
    ++m_delivery->meter.restarts;
  }
  reattach(!m_source.empty());
}

void AudioInput::reattach(bool fallBackToDefault) {
  const auto attach = ++m_attach;
  const auto generation = m_generation;
  m_capture.reset();
  AliveFlag::Token alive = m_alive.token();
  // The device chosen at the start is kept (a headset that became the default does not
  // take over); only when it is gone does the capture fall back to the default input.
  m_engine.open(m_source, handlers(),
                [this, alive, attach, generation, fallBackToDefault](Result<std::unique_ptr<AudioCapture>> opened) {
                  if (!alive || generation != m_generation || attach != m_attach || !m_consuming) return;
                  if (opened) {
                    m_capture = std::move(opened.value());
                  } else if (fallBackToDefault) {
                    m_source.clear();
                    reattach(false);
                  }
                  // Otherwise the re-attach failed: no more blocks come, and the statistics show it.
                });
}

void AudioInput::stop() {
  ++m_generation;
  // Waits for a block being handed over; none is handed over afterwards.
  consumeWith(nullptr);
  m_capture.reset();
  m_source.clear();
}

AudioStats AudioInput::stats() const {
  std::lock_guard guard(m_delivery->meterLock);
  return m_delivery->meter;
}

std::string AudioInput::currentSource() const { return m_capture ? m_capture->source().name : std::string(); }

float AudioInput::loudness(const AudioBlock& block) {
  const std::int64_t frames = block.frames();
  if (frames <= 0 || block.format.channels <= 0) return 0.0f;
  const auto channels = static_cast<std::size_t>(block.format.channels);
  float sum = 0;
  for (std::size_t i = 0; i < static_cast<std::size_t>(frames); ++i) {
    const float sample = block.samples[i * channels];
    sum += sample * sample;
  }
  const float rms = std::sqrt(sum / static_cast<float>(frames));
  if (!std::isfinite(rms)) return 0.0f;
  const float level = (20.0f * std::log10(std::max(rms, 0.00001f)) + 50.0f) / 45.0f;
  return std::clamp(level, 0.0f, 1.0f);
}

}  // namespace vuro
