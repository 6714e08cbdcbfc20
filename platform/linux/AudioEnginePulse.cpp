#include "platform/linux/AudioEnginePulse.h"
#include "platform/linux/DesktopPrivacy.h"


#include <cstring>
#include <utility>
#include <vector>

#include "platform/linux/PulseLoop.h"

namespace vuro {
namespace {

AudioSource describe(const pa_source_info& info) {
  AudioSource source;
  source.name = info.name ? info.name : "";
  source.description = info.description ? info.description : "";
  if (info.proplist) {
    if (const char* bus = pa_proplist_gets(info.proplist, PA_PROP_DEVICE_BUS)) source.bus = bus;
    if (const char* form = pa_proplist_gets(info.proplist, PA_PROP_DEVICE_FORM_FACTOR)) source.formFactor = form;
  }
  source.format = {static_cast<int>(info.sample_spec.rate), static_cast<int>(info.sample_spec.channels)};
  source.isMonitor = info.monitor_of_sink != PA_INVALID_INDEX;
  return source;
}

Failure connectionFailure(const PulseLoop::Connection& connection) {
  if (connection.access == AudioAccess::notAllowed) {
    return Failure::system("The sound server does not allow recording: " + connection.problem);
  }
  return Failure::system("The sound server cannot be reached: " + connection.problem);
}

struct SourceList {
  PulseLoop* loop = nullptr;
  std::vector<AudioSource> sources;
  std::string defaultSource;
};

void collectSource(pa_context*, const pa_source_info* info, int eol, void* data) {
  auto* list = static_cast<SourceList*>(data);
  if (eol == 0 && info) list->sources.push_back(describe(*info));
  if (eol != 0) list->loop->signal();
}

void collectServer(pa_context*, const pa_server_info* info, void* data) {
  auto* list = static_cast<SourceList*>(data);
  if (info && info->default_source_name) list->defaultSource = info->default_source_name;
  list->loop->signal();
}

// Shared by the capture object (main thread), the stream's callbacks (loop thread, under the
// loop's lock: blocks are handed over there) and the closures posted to the executor.
struct CaptureState : std::enable_shared_from_this<CaptureState> {
  CaptureState(Executor& toExecutor, std::shared_ptr<PulseLoop> ofLoop, CaptureHandlers withHandlers)
      : executor(toExecutor), loop(std::move(ofLoop)), handlers(std::move(withHandlers)) {}

  Executor& executor;
  std::shared_ptr<PulseLoop> loop;
  CaptureHandlers handlers;
  AudioFormat format;
  bool closed = false;          // written on the main thread under the lock
  std::vector<float> pending;   // loop thread
  pa_stream* stream = nullptr;  // under the lock
  bool connected = false;       // under the lock: reached the ready state
  std::uint64_t listener = 0;   // under the lock

  void postChange() {
    executor.post([state = shared_from_this()] {
      if (!state->closed && state->handlers.onChange) state->handlers.onChange();
    });
  }

  // On the loop's thread, under the lock: the capture's destructor waits for it.
  void handOver(AudioBlock block) {
    if (!closed && handlers.onBlock) handlers.onBlock(std::move(block));
  }

  static void read(pa_stream* stream, size_t, void* data) {
    auto* state = static_cast<CaptureState*>(data);
    for (;;) {
      const void* bytes = nullptr;
      size_t size = 0;
      if (pa_stream_peek(stream, &bytes, &size) < 0 || size == 0) break;
      // A hole (no data) must still be dropped, or the stream stalls.
      if (bytes) {
        const auto* samples = static_cast<const float*>(bytes);
        state->pending.insert(state->pending.end(), samples, samples + size / sizeof(float));
      }
      pa_stream_drop(stream);
    }
    const auto blockSamples = static_cast<std::size_t>(AudioEngine::kBlockFrames * state->format.channels);
    std::size_t used = 0;
    while (state->pending.size() - used >= blockSamples) {
      AudioBlock block;
      block.format = state->format;
      auto first = state->pending.begin() + static_cast<std::ptrdiff_t>(used);
      block.samples.assign(first, first + static_cast<std::ptrdiff_t>(blockSamples));
      used += blockSamples;
      state->handOver(std::move(block));
    }
    state->pending.erase(state->pending.begin(), state->pending.begin() + static_cast<std::ptrdiff_t>(used));
  }

  static void changedState(pa_stream* stream, void* data) {
    auto* state = static_cast<CaptureState*>(data);
    state->loop->signal();
    auto now = pa_stream_get_state(stream);
    if (state->connected && (now == PA_STREAM_FAILED || now == PA_STREAM_TERMINATED)) state->postChange();
  }

  static void moved(pa_stream*, void* data) {
    auto* state = static_cast<CaptureState*>(data);
    if (state->connected) state->postChange();
  }

  // Under the lock.
  void release() {
    if (listener) loop->removeListener(listener);
    listener = 0;
    if (!stream) return;
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_moved_callback(stream, nullptr, nullptr);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    stream = nullptr;
  }
};

class PulseCapture final : public AudioCapture {
 public:
  PulseCapture(std::shared_ptr<CaptureState> state, AudioSource source)
      : m_state(std::move(state)), m_source(std::move(source)) {}
  ~PulseCapture() override {
    PulseLoop::Guard guard(*m_state->loop);
    m_state->closed = true;
    m_state->release();
  }
  const AudioSource& source() const override { return m_source; }
  AudioFormat format() const override { return m_state->format; }

 private:
  std::shared_ptr<CaptureState> m_state;
  AudioSource m_source;
};

}  // namespace

AudioEnginePulse::AudioEnginePulse(Executor& executor) : m_executor(executor), m_loop(PulseLoop::shared()) {}

// Requests already made are answered before the engine goes (the queue runs them, then joins).
AudioEnginePulse::~AudioEnginePulse() = default;

void AudioEnginePulse::enqueue(Closure job) { (void)m_requests.submit(std::move(job)); }

void AudioEnginePulse::devices(std::function<void(AudioDevices)> done) {
  enqueue([this, done = std::move(done)] {
    AudioDevices devices;
    {
      PulseLoop::Guard guard(*m_loop);
      auto connection = m_loop->connect();
      devices.access = connection.access;
      devices.problem = connection.problem;
      if (connection.context) {
        SourceList list{m_loop.get(), {}, {}};
        m_loop->finish(pa_context_get_server_info(connection.context, &collectServer, &list));
        m_loop->finish(pa_context_get_source_info_list(connection.context, &collectSource, &list));
        devices.sources = std::move(list.sources);
        devices.defaultSource = std::move(list.defaultSource);
      }
    }
    if (devices.access == AudioAccess::granted && DesktopPrivacy::microphoneOff().value_or(false)) {
      devices.access = AudioAccess::notAllowed;
      devices.problem = "the desktop's privacy settings turn the microphone off";
    }
    m_executor.post([done, devices = std::move(devices)] { done(devices); });
  });
}

void AudioEnginePulse::open(std::string source, CaptureHandlers handlers,
                            std::function<void(Result<std::unique_ptr<AudioCapture>>)> done) {
  enqueue([this, source = std::move(source), handlers = std::move(handlers), done = std::move(done)] {
    auto answer = [this, &done](Result<std::unique_ptr<AudioCapture>> result) {
      auto shared = std::make_shared<Result<std::unique_ptr<AudioCapture>>>(std::move(result));
      m_executor.post([done, shared] { done(std::move(*shared)); });
    };
    PulseLoop::Guard guard(*m_loop);
    auto connection = m_loop->connect();
    if (!connection.context) return answer(connectionFailure(connection));

    SourceList list{m_loop.get(), {}, {}};
    std::string name = source;
    if (name.empty()) {
      m_loop->finish(pa_context_get_server_info(connection.context, &collectServer, &list));
      name = list.defaultSource;
      if (name.empty()) return answer(VuroError::noMicrophone());
    }
    m_loop->finish(pa_context_get_source_info_by_name(connection.context, name.c_str(), &collectSource, &list));
    if (list.sources.empty() || !list.sources.front().format.usable()) return answer(VuroError::noMicrophone());
    AudioSource chosen = list.sources.front();

    auto state = std::make_shared<CaptureState>(m_executor, m_loop, handlers);
    state->format = chosen.format;
    pa_sample_spec format{PA_SAMPLE_FLOAT32NE, static_cast<uint32_t>(chosen.format.sampleRate),
                          static_cast<uint8_t>(chosen.format.channels)};
    pa_channel_map map;
    pa_channel_map_init_auto(&map, format.channels, PA_CHANNEL_MAP_DEFAULT);
    // The sound server's mixer shows this name next to the recording.
    const char* streamName = chosen.isMonitor ? "System audio" : "Microphone";
    state->stream = pa_stream_new(connection.context, streamName, &format, &map);
    if (!state->stream) {
      return answer(Failure::system(std::string("The microphone cannot be opened: ") +
                                    pa_strerror(pa_context_errno(connection.context))));
    }
    pa_stream_set_state_callback(state->stream, &CaptureState::changedState, state.get());
    pa_stream_set_read_callback(state->stream, &CaptureState::read, state.get());
    pa_stream_set_moved_callback(state->stream, &CaptureState::moved, state.get());
    // Fragments of one block keep the level display and the recognizer close behind the voice.
    pa_buffer_attr attributes;
    std::memset(&attributes, 0xff, sizeof attributes);
    attributes.fragsize = static_cast<uint32_t>(kBlockFrames * chosen.format.channels * sizeof(float));
    int error = 0;
    if (pa_stream_connect_record(state->stream, chosen.name.c_str(), &attributes, PA_STREAM_ADJUST_LATENCY) < 0) {
      error = pa_context_errno(connection.context);
    } else {
      for (;;) {
        auto now = pa_stream_get_state(state->stream);
        if (now == PA_STREAM_READY) break;
        if (!PA_STREAM_IS_GOOD(now)) {
          error = pa_context_errno(connection.context);
          break;
        }
        m_loop->wait();
      }
    }
    if (error != 0) {
      state->release();
      return answer(Failure::system(std::string("The microphone cannot be opened: ") + pa_strerror(error)));
    }
    state->connected = true;
    // A monitor follows the default output, a microphone the default input.
    state->listener = m_loop->addListener([raw = state.get()] { raw->postChange(); },
                                          chosen.isMonitor ? PulseLoop::Watch::defaultOutput : PulseLoop::Watch::defaultInput);
    // Answered while the lock is held: no block is handed over before the answer is posted.
    answer(std::unique_ptr<AudioCapture>(std::make_unique<PulseCapture>(state, chosen)));
  });
}

}  // namespace vuro
