#include "platform/linux/AudioFileReaderFfmpeg.h"
#include "platform/linux/FfmpegError.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <mutex>
#include <vector>

namespace vuro {

namespace {

struct FormatClose {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct SwrFree {
  void operator()(SwrContext* s) const { swr_free(&s); }
};

// Converts decoded frames of any layout, format and rate to 16 kHz mono float.
class Converter {
 public:
  explicit Converter(const AudioFileReader::Sink& sink) : m_sink(sink) {}
  ~Converter() { av_channel_layout_uninit(&m_layout); }

  Result<void> push(const AVFrame* frame) {
    AVChannelLayout layout{};
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels == 0) {
      av_channel_layout_default(&layout, std::max(frame->ch_layout.nb_channels, 1));
    } else if (av_channel_layout_copy(&layout, &frame->ch_layout) < 0) {
      return Failure::system("Out of memory while decoding audio");
    }
    bool same = m_swr && m_format == frame->format && m_rate == frame->sample_rate &&
                av_channel_layout_compare(&layout, &m_layout) == 0;
    if (!same) {
      // A stream may change its form midway; what the old converter holds is kept.
      if (auto r = drain(); !r) {
        av_channel_layout_uninit(&layout);
        return r;
      }
      av_channel_layout_uninit(&m_layout);
      m_layout = layout;
      m_format = frame->format;
      m_rate = frame->sample_rate;
      if (auto r = open(); !r) return r;
    } else {
      av_channel_layout_uninit(&layout);
    }
    return convert(const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
  }

  Result<void> drain() {
    if (!m_swr) return {};
    return convert(nullptr, 0);
  }

 private:
  Result<void> open() {
    // The resampler's tables grow with the ratio of the rates: a header claiming gigahertz
    // would cost gigabytes. No recording is made at more than this.
    constexpr int kMostRate = 768000;
    if (m_rate <= 0 || m_rate > kMostRate)
      return Failure::system("The audio cannot be converted: its sample rate of " + std::to_string(m_rate) +
                             " Hz is not supported");
    SwrContext* raw = nullptr;
    AVChannelLayout mono{};
    av_channel_layout_default(&mono, 1);
    int rc = swr_alloc_set_opts2(&raw, &mono, AV_SAMPLE_FMT_FLT, AudioFileReader::sampleRate, &m_layout,
                                 static_cast<AVSampleFormat>(m_format), m_rate, 0, nullptr);
    m_swr.reset(raw);
    if (rc < 0 || (rc = swr_init(m_swr.get())) < 0) {
      m_swr.reset();
      return Failure::system("The audio cannot be converted: " + ffmpegErrorText(rc));
    }
    return {};
  }

  // Input of nullptr flushes what the resampler still holds.
  Result<void> convert(const std::uint8_t** in, int count) {
    for (;;) {
      int room = swr_get_out_samples(m_swr.get(), count);
      if (room <= 0) return {};
      m_out.resize(static_cast<std::size_t>(room));
      auto* out = reinterpret_cast<std::uint8_t*>(m_out.data());
      int made = swr_convert(m_swr.get(), &out, room, in, count);
      if (made < 0) return Failure::system("The audio cannot be converted: " + ffmpegErrorText(made));
      if (made > 0) {
        // Mixing loud channels down and the resampler's ringing go past full scale; float input
        // may hold anything. The samples promised are within [-1, 1].
        for (float& sample : std::span<float>(m_out.data(), static_cast<std::size_t>(made)))
          sample = std::isnan(sample) ? 0.0f : std::clamp(sample, -1.0f, 1.0f);
        if (auto r = m_sink(std::span<const float>(m_out.data(), static_cast<std::size_t>(made))); !r) return r;
      }
      if (in || made == 0) return {};
    }
  }

  const AudioFileReader::Sink& m_sink;
  std::unique_ptr<SwrContext, SwrFree> m_swr;
  AVChannelLayout m_layout{};
  int m_format = -1;
  int m_rate = 0;
  std::vector<float> m_out;
};

}  // namespace

Result<void> AudioFileReaderFfmpeg::read(const std::filesystem::path& file, const Sink& sink) {
  // Decoders warn on stderr about harmless oddities; failures come back as our own texts.
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
  std::error_code ec;
  auto absolute = std::filesystem::absolute(file, ec);
  if (ec) absolute = file;
  const std::string name = file.string();
  // The "file:" protocol keeps a path from being taken for a URL or another protocol.
  const std::string url = "file:" + absolute.string();

  AVFormatContext* rawFormat = nullptr;
  if (int rc = avformat_open_input(&rawFormat, url.c_str(), nullptr, nullptr); rc < 0) {
    return Failure::system("The audio file " + name + " cannot be opened: " + ffmpegErrorText(rc));
  }
  std::unique_ptr<AVFormatContext, FormatClose> format(rawFormat);
  if (int rc = avformat_find_stream_info(format.get(), nullptr); rc < 0) {
    return Failure::system("The audio file " + name + " cannot be read: " + ffmpegErrorText(rc));
  }
  const AVCodec* codec = nullptr;
  int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
  if (index < 0 || !codec) return Failure::system("The file " + name + " holds no audio that can be decoded");

  std::unique_ptr<AVCodecContext, CodecFree> decoder(avcodec_alloc_context3(codec));
  if (!decoder) return Failure::system("Out of memory while decoding audio");
  if (int rc = avcodec_parameters_to_context(decoder.get(), format->streams[index]->codecpar);
      rc < 0 || (rc = avcodec_open2(decoder.get(), codec, nullptr)) < 0) {
    return Failure::system("The audio of " + name + " cannot be decoded: " + ffmpegErrorText(rc));
  }

  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
  if (!packet || !frame) return Failure::system("Out of memory while decoding audio");
  Converter converter(sink);

  auto receive = [&]() -> Result<void> {
    for (;;) {
      int rc = avcodec_receive_frame(decoder.get(), frame.get());
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return {};
      if (rc == AVERROR_INVALIDDATA) continue;  // a damaged frame is skipped, as players do
      if (rc < 0) return Failure::system("The audio of " + name + " cannot be decoded: " + ffmpegErrorText(rc));
      auto r = converter.push(frame.get());
      av_frame_unref(frame.get());
      if (!r) return r;
    }
  };

  for (;;) {
    int rc = av_read_frame(format.get(), packet.get());
    if (rc == AVERROR_EOF) break;
    if (rc < 0) return Failure::system("The audio file " + name + " cannot be read: " + ffmpegErrorText(rc));
    if (packet->stream_index == index) {
      rc = avcodec_send_packet(decoder.get(), packet.get());
      av_packet_unref(packet.get());
      if (rc < 0 && rc != AVERROR_INVALIDDATA && rc != AVERROR(EAGAIN)) {
        return Failure::system("The audio of " + name + " cannot be decoded: " + ffmpegErrorText(rc));
      }
      if (auto r = receive(); !r) return r;
    } else {
      av_packet_unref(packet.get());
    }
  }
  avcodec_send_packet(decoder.get(), nullptr);
  if (auto r = receive(); !r) return r;
  return converter.drain();
}

}  // namespace vuro
