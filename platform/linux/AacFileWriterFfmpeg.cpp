#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include "core/Files.h"
#include "platform/linux/FfmpegError.h"
#include "platform/linux/AacFileWriterFfmpeg.h"

namespace vuro {
namespace {

// FFmpeg's native AAC encoder into the ipod (.m4a) muxer, writing through a file descriptor we
// opened ourselves so the file is created owner-only and never follows a planted link.
class AacFileWriterFfmpeg final : public AacFileWriter {
 public:
  // Without close() the file stays incomplete; its owner deletes it.
  ~AacFileWriterFfmpeg() override { release(); }

  bool createdFile() const { return m_created; }

  Result<void> open(const std::filesystem::path& file) {
    // The library's notes (encoder statistics and the like) are no business of the user's.
    if (av_log_get_level() > AV_LOG_ERROR) av_log_set_level(AV_LOG_ERROR);
    m_path = file;
    m_fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_fd < 0) return fail("cannot be created", AVERROR(errno));
    m_created = true;
    // The mode given to open() is narrowed by the umask only, never widened; make it exact.
    ::fchmod(m_fd, 0600);

    const AVCodec* codec = avcodec_find_encoder_by_name("aac");
    if (!codec) return fail("has no AAC encoder", AVERROR_ENCODER_NOT_FOUND);
    int rc = avformat_alloc_output_context2(&m_format, nullptr, "ipod", file.c_str());
    if (rc < 0 || !m_format) return fail("cannot be set up", rc);

    m_codec = avcodec_alloc_context3(codec);
    if (!m_codec) return fail("cannot be set up", AVERROR(ENOMEM));
    m_codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    m_codec->sample_rate = kSampleRate;
    m_codec->bit_rate = kBitRate;
    m_codec->time_base = AVRational{1, kSampleRate};
    av_channel_layout_default(&m_codec->ch_layout, 1);
    if (m_format->oformat->flags & AVFMT_GLOBALHEADER) m_codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    rc = avcodec_open2(m_codec, codec, nullptr);
    if (rc < 0) return fail("cannot be encoded", rc);
    m_frameSize = m_codec->frame_size > 0 ? m_codec->frame_size : 1024;
    m_smallLastFrame = (codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) != 0;

    m_stream = avformat_new_stream(m_format, nullptr);
    if (!m_stream) return fail("cannot be set up", AVERROR(ENOMEM));
    m_stream->time_base = AVRational{1, kSampleRate};
    rc = avcodec_parameters_from_context(m_stream->codecpar, m_codec);
    if (rc < 0) return fail("cannot be set up", rc);

    constexpr int kBufferSize = 32 * 1024;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    if (!buffer) return fail("cannot be set up", AVERROR(ENOMEM));
    m_io = avio_alloc_context(buffer, kBufferSize, 1, this, nullptr, &writePacket, &seek);
    if (!m_io) {
      av_free(buffer);
      return fail("cannot be set up", AVERROR(ENOMEM));
    }
    m_format->pb = m_io;
    m_format->flags |= AVFMT_FLAG_CUSTOM_IO;

    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (!m_frame || !m_packet) return fail("cannot be set up", AVERROR(ENOMEM));

    rc = avformat_write_header(m_format, nullptr);
    if (rc < 0) return fail("cannot be written", rc);
    m_pending.reserve(static_cast<std::size_t>(m_frameSize));
    return {};
  }

  Result<void> write(std::span<const float> samples) override {
    if (m_closed) return fail("is already closed", AVERROR(EINVAL));
    for (float s : samples) {
      m_pending.push_back(s);
      if (m_pending.size() == static_cast<std::size_t>(m_frameSize)) {
        auto sent = encodePending();
        if (!sent) return sent;
      }
    }
    return {};
  }

  Result<void> close() override {
    if (m_closed) return {};
    m_closed = true;
    Result<void> outcome;
    if (!m_pending.empty()) {
      if (!m_smallLastFrame) m_pending.resize(static_cast<std::size_t>(m_frameSize), 0.0f);
      outcome = encodePending();
    }
    if (outcome) outcome = drain(nullptr);
    if (outcome) {
      int rc = av_write_trailer(m_format);
      if (rc < 0) outcome = fail("cannot be completed", rc);
    }
    if (outcome && m_io) {
      avio_flush(m_io);
      if (m_io->error < 0) outcome = fail("cannot be completed", m_io->error);
    }
    if (outcome && ::fsync(m_fd) != 0) outcome = fail("cannot be completed", AVERROR(errno));
    int fd = m_fd;
    m_fd = -1;
    if (fd >= 0 && ::close(fd) != 0 && outcome) outcome = fail("cannot be completed", AVERROR(errno));
    release();
    return outcome;
  }

 private:
  Failure fail(const char* what, int code) const {
    return Failure::system("The recording " + m_path.string() + " " + what + ": " + ffmpegErrorText(code));
  }

  Result<void> encodePending() {
    av_frame_unref(m_frame);
    m_frame->nb_samples = static_cast<int>(m_pending.size());
    m_frame->format = AV_SAMPLE_FMT_FLTP;
    m_frame->sample_rate = kSampleRate;
    int rc = av_channel_layout_copy(&m_frame->ch_layout, &m_codec->ch_layout);
    if (rc >= 0) rc = av_frame_get_buffer(m_frame, 0);
    if (rc < 0) {
      m_pending.clear();  // that buffer is lost; the recording goes on with the next one
      return fail("cannot be encoded", rc);
    }
    std::memcpy(m_frame->data[0], m_pending.data(), m_pending.size() * sizeof(float));
    m_frame->pts = m_nextPts;
    m_nextPts += static_cast<std::int64_t>(m_pending.size());
    m_pending.clear();
    return drain(m_frame);
  }

  // Sends one frame (or the end, for nullptr) and writes every packet the encoder gives back.
  Result<void> drain(AVFrame* frame) {
    int rc = avcodec_send_frame(m_codec, frame);
    if (rc < 0) return fail("cannot be encoded", rc);
    for (;;) {
      rc = avcodec_receive_packet(m_codec, m_packet);
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return {};
      if (rc < 0) return fail("cannot be encoded", rc);
      av_packet_rescale_ts(m_packet, m_codec->time_base, m_stream->time_base);
      m_packet->stream_index = m_stream->index;
      rc = av_interleaved_write_frame(m_format, m_packet);
      av_packet_unref(m_packet);
      if (rc < 0) return fail("cannot be written", rc);
    }
  }

  void release() {
    if (m_packet) av_packet_free(&m_packet);
    if (m_frame) av_frame_free(&m_frame);
    if (m_codec) avcodec_free_context(&m_codec);
    if (m_format) {
      avformat_free_context(m_format);
      m_format = nullptr;
    }
    if (m_io) {
      av_freep(&m_io->buffer);
      avio_context_free(&m_io);
    }
    if (m_fd >= 0) {
      ::close(m_fd);
      m_fd = -1;
    }
  }

  static int writePacket(void* opaque, uint8_t* data, int size) {
    auto* self = static_cast<AacFileWriterFfmpeg*>(opaque);
    int done = 0;
    while (done < size) {
      ssize_t n = ::write(self->m_fd, data + done, static_cast<std::size_t>(size - done));
      if (n < 0) {
        if (errno == EINTR) continue;
        return AVERROR(errno);
      }
      done += static_cast<int>(n);
    }
    return size;
  }

  static int64_t seek(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<AacFileWriterFfmpeg*>(opaque);
    if (whence & AVSEEK_SIZE) {
      struct stat st {};
      if (::fstat(self->m_fd, &st) != 0) return AVERROR(errno);
      return st.st_size;
    }
    off_t at = ::lseek(self->m_fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : static_cast<int64_t>(at);
  }

  std::filesystem::path m_path;
  int m_fd = -1;
  AVFormatContext* m_format = nullptr;
  AVCodecContext* m_codec = nullptr;
  AVStream* m_stream = nullptr;
  AVIOContext* m_io = nullptr;
  AVFrame* m_frame = nullptr;
  AVPacket* m_packet = nullptr;
  std::vector<float> m_pending;
  std::int64_t m_nextPts = 0;
  int m_frameSize = 1024;
  bool m_smallLastFrame = false;
  bool m_created = false;
  bool m_closed = false;
};

}  // namespace

Result<std::unique_ptr<AacFileWriter>> openAacFileWriter(const std::filesystem::path& file) {
  auto writer = std::make_unique<AacFileWriterFfmpeg>();
  auto opened = writer->open(file);
  if (!opened) {
    // A file we created but could not set up is of no use to anyone.
    std::error_code ignored;
    if (writer->createdFile()) std::filesystem::remove(file, ignored);
    return opened.failure();
  }
  return std::unique_ptr<AacFileWriter>(std::move(writer));
}

}  // namespace vuro
