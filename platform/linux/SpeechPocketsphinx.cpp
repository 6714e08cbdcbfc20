#include "platform/linux/SpeechPocketsphinx.h"

#include <sphinxbase/err.h>
#include <pocketsphinx.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

namespace vuro {

namespace {

// Samples go to the decoder in blocks of at most this many, and the end of an utterance is
// looked for after every full block (32 ms): a pause is noticed that much sooner than with
// the library's own tool, which looks every 2048, and the cuts fall on the same pauses.
constexpr std::size_t kBlock = 512;
constexpr const char* kLocale = "en-US";
constexpr std::size_t kIdleKept = 2;

std::string lowered(std::string s) {
  for (auto& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

struct DecoderFree {
  void operator()(ps_decoder_t* d) const { ps_free(d); }
};
using Decoder = std::unique_ptr<ps_decoder_t, DecoderFree>;

Failure recognitionFailure() { return Failure::system("On-device speech recognition failed"); }

}  // namespace

class SpeechPocketsphinx::Pool {
 public:
  explicit Pool(std::filesystem::path folder) : m_folder(std::move(folder)) {}

  std::filesystem::path languageFolder() const { return m_folder / "en-us"; }

  bool installed() const {
    std::error_code ec;
    auto lang = languageFolder();
    return std::filesystem::is_regular_file(lang / "en-us" / "mdef", ec) &&
           std::filesystem::is_regular_file(lang / "en-us.lm.bin", ec) &&
           std::filesystem::is_regular_file(lang / "cmudict-en-us.dict", ec);
  }

  bool loaded() {
    std::lock_guard lock(m_mutex);
    return m_live > 0;
  }

  // An idle decoder, or a newly loaded one.
  Result<Decoder> take() {
    {
      std::lock_guard lock(m_mutex);
      if (!m_idle.empty()) {
        Decoder d = std::move(m_idle.back());
        m_idle.pop_back();
        return d;
      }
    }
    if (!installed()) return VuroError::noSpeechModel();
    static std::once_flag quiet;
    std::call_once(quiet, [] { err_set_logfp(nullptr); });  // the library logs every step
    auto lang = languageFolder();
    auto hmm = (lang / "en-us").string(), lm = (lang / "en-us.lm.bin").string(),
         dict = (lang / "cmudict-en-us.dict").string();
    // What is left to search when the user lets go is what the release waits for
    // (bench/speech has the figures):
    // - an utterance ends after 0.2 s of silence rather than 0.5 s, so the pause before a
    //   release has usually finished the last one already;
    // - at most 4000 active HMMs a frame rather than 30000: about half the work per frame, so
    //   a slow or busy processor keeps up with the speech, and it heard as well;
    // - the first pass only: the flat second pass reran the whole utterance at its end (about
    //   40 ms per second of speech) and the lattice rescoring took a further 15 to 70 ms for a
    //   long one; without them live dictation heard the test recordings better and a file a
    //   little worse, both better than the library's own continuous tool.
    cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-lm", lm.c_str(),
                                   "-dict", dict.c_str(), "-fwdflat", "no", "-bestpath", "no",
                                   "-vad_postspeech", "20", "-maxhmmpf", "4000", nullptr);
    if (!config) return Failure::system("The speech model could not be loaded");
    Decoder d(ps_init(config));
    cmd_ln_free_r(config);  // the decoder keeps its own reference
    if (!d) return Failure::system("The speech model could not be loaded");
    std::lock_guard lock(m_mutex);
    ++m_live;
    return d;
  }

  // Up to two idle decoders stay loaded, one per side of a meeting note, so that neither side
  // of the next recording waits for a load; more would only hold memory.
  void giveBack(Decoder d) {
    std::lock_guard lock(m_mutex);
    if (m_idle.size() < kIdleKept) {
      m_idle.push_back(std::move(d));
    } else {
      --m_live;
      d.reset();
    }
  }

  std::mutex& loadMutex() { return m_loadMutex; }

 private:
  std::filesystem::path m_folder;
  std::mutex m_mutex;
  std::mutex m_loadMutex;  // one prepare loads; the others wait for it
  std::vector<Decoder> m_idle;
  int m_live = 0;
};

class SpeechPocketsphinx::DecoderStream final : public SpeechRecognizer::Stream {
 public:
  DecoderStream(std::shared_ptr<Pool> pool, Decoder decoder, OnRecognized onRecognized, std::size_t longestBlocks)
      : m_pool(std::move(pool)),
        m_decoder(std::move(decoder)),
        m_onRecognized(std::move(onRecognized)),
        m_longestBlocks(longestBlocks) {
    m_frameRate = static_cast<double>(cmd_ln_int32_r(ps_get_config(m_decoder.get()), "-frate"));
    if (m_frameRate <= 0) m_frameRate = 100;
  }

  // A new stream: result times count from here. The decoder's estimate of the channel's level
  // carries over from earlier recognitions, which helps the next dictation from the same microphone.
  Result<void> startStream() {
    if (ps_start_stream(m_decoder.get()) < 0) return recognitionFailure();
    return start();
  }
  ~DecoderStream() override {
    if (m_inUtterance) ps_end_utt(m_decoder.get());
    m_pool->giveBack(std::move(m_decoder));
  }

  Result<void> start() {
    if (ps_start_utt(m_decoder.get()) < 0) return recognitionFailure();
    m_inUtterance = true;
    m_utteranceBlocks = 0;
    return {};
  }

  // Every sample reaches the decoder before feed returns, so at the release only its few frames
  // of look-ahead remain; ends of utterances are looked for at block boundaries counted from
  // the start of the stream, so a recording cuts at the same places however it is split.
  Result<void> feed(std::span<const float> samples) override {
    if (m_finished) return recognitionFailure();
    while (!samples.empty()) {
      std::size_t n = std::min(samples.size(), kBlock - m_intoBlock);
      for (std::size_t i = 0; i < n; ++i) {
        float x = samples[i];
        float scaled = std::isfinite(x) ? std::clamp(x * 32768.0f, -32768.0f, 32767.0f) : 0.0f;
        m_chunk[i] = static_cast<int16>(std::lrint(scaled));
      }
      samples = samples.subspan(n);
      if (auto r = process(n); !r) return r;
    }
    return {};
  }

  Result<std::vector<std::string>> finish() override {
    if (m_finished) return recognitionFailure();
    m_finished = true;
    // After a cut with no speech since, the utterance holds no frames: nothing to search.
    if (auto r = endUtterance(m_heardSpeech); !r) return r.failure();
    return std::move(m_results);
  }

 private:
  Result<void> process(std::size_t n) {
    ps_decoder_t* ps = m_decoder.get();
    if (ps_process_raw(ps, m_chunk.data(), n, FALSE, FALSE) < 0) return recognitionFailure();
    bool inSpeech = ps_get_in_speech(ps) != 0;
    if (inSpeech) m_heardSpeech = true;
    m_intoBlock += n;
    if (m_intoBlock < kBlock) return {};
    m_intoBlock = 0;
    if (inSpeech && m_onRecognized) {
      const char* partial = ps_get_hyp(ps, nullptr);
      if (partial && *partial && m_lastPartial != partial) {
        m_lastPartial = partial;
        m_onRecognized(timed(m_lastPartial, false));
      }
    }
    ++m_utteranceBlocks;
    if (!inSpeech && m_heardSpeech) {
      // A pause ends the utterance: its words are final now, while the user goes on.
      if (auto r = endUtterance(true); !r) return r;
      if (auto r = start(); !r) return r;
      m_heardSpeech = false;
    } else if (inSpeech && m_utteranceBlocks >= m_longestBlocks) {
      // Speech without a pause for this long is cut, so its words do not wait for the pause.
      if (auto r = endUtterance(true); !r) return r;
      if (auto r = start(); !r) return r;
    }
    return {};
  }

  Result<void> endUtterance(bool heardSpeech) {
    m_inUtterance = false;
    if (ps_end_utt(m_decoder.get()) < 0) return recognitionFailure();
    m_lastPartial.clear();
    if (!heardSpeech) return {};
    const char* hyp = ps_get_hyp(m_decoder.get(), nullptr);
    if (hyp && *hyp) {
      m_results.emplace_back(hyp);
      if (m_onRecognized) m_onRecognized(timed(m_results.back(), true));
    }
    return {};
  }

  // The span of the current hypothesis's words, from the decoder's segment frames.
  Recognized timed(const std::string& text, bool isFinal) {
    int first = -1, last = -1;
    for (ps_seg_t* seg = ps_seg_iter(m_decoder.get()); seg; seg = ps_seg_next(seg)) {
      int sf = 0, ef = 0;
      ps_seg_frames(seg, &sf, &ef);
      if (first < 0) first = sf;
      last = ef;
    }
    Recognized r{text, 0, 0, isFinal};
    if (first >= 0) {
      r.start = first / m_frameRate;
      r.end = (last + 1) / m_frameRate;
    }
    return r;
  }

  std::shared_ptr<Pool> m_pool;
  Decoder m_decoder;
  OnRecognized m_onRecognized;
  double m_frameRate = 100;
  std::string m_lastPartial;
  std::array<int16, kBlock> m_chunk{};
  std::size_t m_intoBlock = 0;  // samples searched since the last block boundary
  std::size_t m_longestBlocks;
  std::size_t m_utteranceBlocks = 0;  // blocks since the utterance began
  std::vector<std::string> m_results;
  bool m_inUtterance = false;
  bool m_heardSpeech = false;
  bool m_finished = false;
};

SpeechPocketsphinx::SpeechPocketsphinx(std::filesystem::path modelFolder, double longestUtterance)
    : m_pool(std::make_shared<Pool>(std::move(modelFolder))),
      m_longestBlocks(static_cast<std::size_t>(std::max(1.0, longestUtterance * sampleRate / kBlock))) {}

SpeechPocketsphinx::~SpeechPocketsphinx() = default;

std::filesystem::path SpeechPocketsphinx::defaultModelFolder() { return VURO_SPHINX_MODELDIR; }

std::optional<std::string> SpeechPocketsphinx::supportedLocale(const std::string& identifier) const {
  // Language "en" with region "US" or none, in either separator and any case.
  std::string id = lowered(identifier);
  std::replace(id.begin(), id.end(), '_', '-');
  if (id == "en" || id == "en-us") return std::string(kLocale);
  return std::nullopt;
}

bool SpeechPocketsphinx::hasModel(const std::string& locale) const {
  return locale == kLocale && m_pool->installed();
}

Result<void> SpeechPocketsphinx::prepare(const std::string& locale) {
  if (locale != kLocale) return VuroError::unsupportedLocale(locale);
  std::lock_guard lock(m_pool->loadMutex());
  if (m_pool->loaded()) return {};
  auto decoder = m_pool->take();
  if (!decoder) return decoder.failure();
  m_pool->giveBack(std::move(decoder).value());
  return {};
}

Result<std::unique_ptr<SpeechRecognizer::Stream>> SpeechPocketsphinx::open(
    const std::string& locale, const std::vector<std::string>& /*vocabulary*/, OnRecognized onRecognized) {
  // The n-gram model has no contextual boost; vocabulary words it knows are heard already.
  if (locale != kLocale) return VuroError::unsupportedLocale(locale);
  auto decoder = m_pool->take();
  if (!decoder) return decoder.failure();
  auto stream =
      std::make_unique<DecoderStream>(m_pool, std::move(decoder).value(), std::move(onRecognized), m_longestBlocks);
  if (auto r = stream->startStream(); !r) return r.failure();
  return std::unique_ptr<Stream>(std::move(stream));
}

}  // namespace vuro
