#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "dictation/AudioInput.h"
#include "dictation/CloudRecording.h"
#include "dictation/Microphone.h"
#include "core/async/Pending.h"
#include "platform/linux/AacFileWriterFfmpeg.h"
#include "platform/linux/AudioEnginePulse.h"
#include "tests/platform/PulseTestSupport.h"

namespace vuro {
namespace {

using namespace vuro::testing::pulse;

// A decoded file as FFmpeg sees it, independent of the code under test.
struct Decoded {
  std::string codec;
  int sampleRate = 0;
  int channels = 0;
  std::vector<float> samples;  // channel 0
};

std::optional<Decoded> decode(const std::filesystem::path& file) {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0) return std::nullopt;
  std::optional<Decoded> out;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  int stream = -1;
  if (avformat_find_stream_info(format, nullptr) >= 0 &&
      (stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0)) >= 0) {
    auto* params = format->streams[stream]->codecpar;
    const AVCodec* decoder = avcodec_find_decoder(params->codec_id);
    codec = avcodec_alloc_context3(decoder);
    if (decoder && avcodec_parameters_to_context(codec, params) >= 0 && avcodec_open2(codec, decoder, nullptr) >= 0) {
      out.emplace();
      out->codec = decoder->name;
      out->sampleRate = params->sample_rate;
      out->channels = params->ch_layout.nb_channels;
      auto take = [&] {
        while (avcodec_receive_frame(codec, frame) >= 0) {
          const auto* data = reinterpret_cast<const float*>(frame->data[0]);
          if (frame->format == AV_SAMPLE_FMT_FLTP) out->samples.insert(out->samples.end(), data, data + frame->nb_samples);
          av_frame_unref(frame);
        }
      };
      while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream) avcodec_send_packet(codec, packet);
        av_packet_unref(packet);
        take();
      }
      avcodec_send_packet(codec, nullptr);
      take();
    }
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&codec);
  avformat_close_input(&format);
  return out;
}

// Loudness per 10 ms window: the shape of the speech, which survives resampling and coding.
std::vector<double> envelope(const std::vector<float>& samples, int rate) {
  const auto window = static_cast<std::size_t>(rate / 100);
  std::vector<double> out;
  for (std::size_t at = 0; at + window <= samples.size(); at += window) {
    double sum = 0;
    for (std::size_t i = at; i < at + window; ++i) sum += static_cast<double>(samples[i]) * samples[i];
    out.push_back(std::sqrt(sum / static_cast<double>(window)));
  }
  return out;
}

// The best correlation (Pearson's) of `part` with a stretch of `whole` at any offset.
double bestMatch(const std::vector<double>& whole, const std::vector<double>& part) {
  double best = -1;
  const auto n = static_cast<double>(part.size());
  for (std::size_t lag = 0; lag + part.size() <= whole.size(); ++lag) {
    double sa = 0, sb = 0, ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < part.size(); ++i) {
      double a = whole[lag + i], b = part[i];
      sa += a, sb += b, ab += a * b, aa += a * a, bb += b * b;
    }
    double cov = ab - sa * sb / n, va = aa - sa * sa / n, vb = bb - sb * sb / n;
    if (va > 0 && vb > 0) best = std::max(best, cov / std::sqrt(va * vb));
  }
  return best;
}

std::vector<float> speechSamples() {
  std::ifstream in(kSpeech, std::ios::binary);
  std::vector<float> out;
  char bytes[2];
  while (in.read(bytes, 2)) {
    auto value = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[0]) | (static_cast<std::uint8_t>(bytes[1]) << 8));
    out.push_back(static_cast<float>(value) / 32768.0f);
  }
  return out;
}

// The envelope of the words "forward ten meters". The server may drop or repeat a moment
// when a player starts (a rewind of the null sink), so the opening is left out. Another
// recording of speech matches this shape at about 0.7; the same one at 0.99.
std::vector<double> speechShape() {
  auto shape = envelope(speechSamples(), 16000);
  return {shape.begin() + 70, shape.begin() + 250};
}

class PulseEngineTest : public ::testing::Test {
 protected:
  void SetUp() override { requireServer(); }
  void TearDown() override {
    // Other tests expect the headset to be the default input again.
    run({"pactl", "set-default-source", "bt_mic"});
  }

  AudioDevices devices() {
    Pending<AudioDevices> answer;
    engine.devices(answer.callback());
    auto listed = await(loop, [](Pending<AudioDevices> p) -> Task<AudioDevices> { co_return co_await p; }(answer));
    EXPECT_TRUE(listed) << "the sound server did not answer";
    return listed ? *listed : AudioDevices{};
  }

  RunLoopExecutor loop;
  AudioEnginePulse engine{loop};
};

TEST_F(PulseEngineTest, ListsSourcesWithBusAndFormFactor) {
  auto listed = devices();
  ASSERT_EQ(listed.access, AudioAccess::granted) << listed.problem;
  EXPECT_EQ(listed.defaultSource, "bt_mic");
  auto find = [&](const std::string& name) -> const AudioSource* {
    for (const auto& s : listed.sources) {
      if (s.name == name) return &s;
    }
    return nullptr;
  };
  const auto* headset = find("bt_mic");
  const auto* builtIn = find("builtin_mic");
  const auto* monitor = find("feed.monitor");
  ASSERT_TRUE(headset && builtIn && monitor);
  EXPECT_EQ(headset->bus, "bluetooth");
  EXPECT_EQ(headset->formFactor, "headset");
  EXPECT_EQ(headset->description, "Headset");
  EXPECT_EQ(builtIn->bus, "pci");
  EXPECT_EQ(builtIn->formFactor, "internal");
  EXPECT_EQ(builtIn->description, "Built-in");
  EXPECT_TRUE(builtIn->format.usable());
  EXPECT_TRUE(monitor->isMonitor);
  EXPECT_FALSE(builtIn->isMonitor);

  auto chosen = Microphone::preferred("auto", listed);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->name, "builtin_mic");
  EXPECT_FALSE(Microphone::preferred("system", listed));
}

TEST_F(PulseEngineTest, AutoCapturesTheBuiltInMicrophoneInBlocksAndHearsTheSpeech) {
  AudioInput mic(engine);
  struct Heard {
    std::vector<std::int64_t> frames;
    std::vector<float> samples;  // channel 0
    AudioFormat format;
  };
  FromAudio<Heard> mine;
  auto started = await(loop, mic.start("auto", [&](const AudioBlock& block, float) {
    mine.with([&](Heard& h) {
      h.frames.push_back(block.frames());
      h.format = block.format;
      for (std::int64_t i = 0; i < block.frames(); ++i)
        h.samples.push_back(block.samples[static_cast<std::size_t>(i * block.format.channels)]);
    });
  }));
  ASSERT_TRUE(started && *started) << (started ? started->failure().description() : "no answer");
  EXPECT_EQ(mic.currentSource(), "builtin_mic");
  EXPECT_EQ(mic.stats().device, "Built-in");

  // At the same time, the monitor of the default output: what the computer plays.
  FromAudio<std::vector<float>> playing;
  CaptureHandlers tap;
  tap.onBlock = [&](AudioBlock block) {
    playing.with([&](std::vector<float>& played) {
      for (std::int64_t i = 0; i < block.frames(); ++i)
        played.push_back(block.samples[static_cast<std::size_t>(i * block.format.channels)]);
    });
  };
  Pending<Result<std::unique_ptr<AudioCapture>>> opening;
  engine.open("@DEFAULT_MONITOR@", tap, opening.callback());
  auto monitor = await(loop, [](Pending<Result<std::unique_ptr<AudioCapture>>> p) -> Task<Result<std::unique_ptr<AudioCapture>>> {
    co_return co_await p;
  }(opening));
  ASSERT_TRUE(monitor && *monitor) << (monitor ? monitor->failure().description() : "no answer");
  EXPECT_EQ(monitor->value()->source().name, "feed.monitor");
  EXPECT_TRUE(monitor->value()->source().isMonitor);

  auto player = playSpeech();
  ASSERT_TRUE(player->started());
  ASSERT_TRUE(runUntil(loop, [&] { return player->finished(); }));
  EXPECT_EQ(player->wait(), 0);
  // What was still in the server's buffers when the player ended.
  const auto target = mine.with([](Heard& h) { return h.samples.size() + static_cast<std::size_t>(h.format.sampleRate / 2); });
  ASSERT_TRUE(runUntil(loop, [&] { return mine.with([&](Heard& h) { return h.samples.size() >= target; }); }));
  mic.stop();
  monitor->value().reset();
  // Both captures are closed: nothing is handed over any more.
  Heard all = mine.with([](Heard& h) { return h; });
  const auto& frames = all.frames;
  const auto& heard = all.samples;
  const AudioFormat format = all.format;
  std::vector<float> played = playing.with([](std::vector<float>& p) { return p; });

  ASSERT_FALSE(frames.empty());
  EXPECT_TRUE(std::all_of(frames.begin(), frames.end(), [](std::int64_t f) { return f == AudioEngine::kBlockFrames; }));
  auto stats = mic.stats();
  EXPECT_EQ(stats.frames, static_cast<std::int64_t>(frames.size()) * AudioEngine::kBlockFrames);
  EXPECT_GE(stats.peak, AudioStats::kSilencePeak);
  EXPECT_GE(static_cast<double>(stats.frames) / format.sampleRate, kSpeechSeconds);

  // The speech itself came through, not just some noise.
  EXPECT_GT(bestMatch(envelope(heard, format.sampleRate), speechShape()), 0.95);
  EXPECT_GT(bestMatch(envelope(played, format.sampleRate), speechShape()), 0.95);
}

TEST_F(PulseEngineTest, ReattachesWhenTheDefaultInputChanges) {
  AudioInput mic(engine);
  std::atomic<std::size_t> blocks = 0;
  auto started = await(loop, mic.start("system", [&](const AudioBlock&, float) { ++blocks; }));
  ASSERT_TRUE(started && *started) << (started ? started->failure().description() : "no answer");
  EXPECT_EQ(mic.currentSource(), "bt_mic");
  EXPECT_EQ(mic.stats().device, "Headset");
  ASSERT_TRUE(runUntil(loop, [&] { return blocks >= 2; }));

  ASSERT_TRUE(run({"pactl", "set-default-source", "builtin_mic"}));
  ASSERT_TRUE(runUntil(loop, [&] { return mic.stats().restarts == 1 && mic.currentSource() == "builtin_mic"; }))
      << "restarts=" << mic.stats().restarts << " source=" << mic.currentSource();
  const std::size_t before = blocks;
  ASSERT_TRUE(runUntil(loop, [&] { return blocks >= before + 2; })) << "no blocks after the re-attach";
  EXPECT_EQ(mic.stats().device, "Headset");  // named as at the start
  mic.stop();
}

TEST_F(PulseEngineTest, CloudRecordingOfRealSpeechDecodesBack) {
  CloudRecording rec(loop, engine, openAacFileWriter);
  rec.start("auto", nullptr);
  auto ready = await(loop, rec.setup());
  ASSERT_TRUE(ready && *ready) << (ready ? ready->failure().description() : "no answer");

  auto player = playSpeech();
  ASSERT_TRUE(runUntil(loop, [&] { return player->finished(); }));
  const auto playedFrames = rec.mic().stats().frames;
  ASSERT_TRUE(runUntil(loop, [&] { return rec.mic().stats().frames >= playedFrames + 24000; }));
  auto finished = await(loop, rec.finish());
  ASSERT_TRUE(finished && *finished) << (finished ? finished->failure().description() : "no answer");

  const auto& file = finished->value();
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(file.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  auto decoded = decode(file);
  ASSERT_TRUE(decoded) << "FFmpeg cannot read " << file;
  EXPECT_EQ(decoded->codec, "aac");
  EXPECT_EQ(decoded->sampleRate, 16000);
  EXPECT_EQ(decoded->channels, 1);
  const double seconds = static_cast<double>(decoded->samples.size()) / 16000;
  const double captured = static_cast<double>(rec.mic().stats().frames) / 48000;
  EXPECT_NEAR(seconds, captured, 0.15);
  EXPECT_GE(seconds, kSpeechSeconds);
  EXPECT_LE(seconds, kSpeechSeconds + 2.5);
  EXPECT_GT(bestMatch(envelope(decoded->samples, 16000), speechShape()), 0.95);
  CloudRecording::discard(file);
}

// Without a server: no test here may pass by skipping, and this one proves the failure is clear.
TEST(PulseNoServerTest, MissingServerIsAnExplicitState) {
  const char* real = std::getenv("PULSE_SERVER");
  std::string saved = real ? real : "";
  auto missing = std::filesystem::temp_directory_path() / "vuro-no-such-server" / "native";
  setenv("PULSE_SERVER", ("unix:" + missing.string()).c_str(), 1);
  {
    RunLoopExecutor loop;
    AudioEnginePulse engine(loop);
    Pending<AudioDevices> answer;
    engine.devices(answer.callback());
    auto listed = await(loop, [](Pending<AudioDevices> p) -> Task<AudioDevices> { co_return co_await p; }(answer));
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->access, AudioAccess::noServer);
    EXPECT_TRUE(listed->sources.empty());
    EXPECT_FALSE(listed->problem.empty());

    AudioInput mic(engine);
    auto started = await(loop, mic.start("auto", [](const AudioBlock&, float) {}));
    ASSERT_TRUE(started);
    ASSERT_FALSE(*started);
    EXPECT_EQ(started->failure().description().rfind("The sound server cannot be reached: ", 0), 0u)
        << started->failure().description();
    EXPECT_EQ(mic.stats(), AudioStats{});
  }
  if (real) setenv("PULSE_SERVER", saved.c_str(), 1);
}

}  // namespace
}  // namespace vuro
