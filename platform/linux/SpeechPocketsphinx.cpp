#include "platform/linux/SpeechPocketsphinx.h"

#include <sphinxbase/err.h>
#include <sphinxbase/ngram_model.h>
#include <pocketsphinx.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <set>

#include "core/Log.h"
#include "core/Unicode.h"
#include "platform/linux/SpeechPocketsphinxVocabulary.h"

namespace vuro {

namespace {

// Samples go to the decoder in blocks of at most this many, and the end of an utterance is
// looked for after every full block (32 ms): a pause is noticed that much sooner than with
// the library's own tool, which looks every 2048, and the cuts fall on the same pauses.
constexpr std::size_t kBlock = 512;
constexpr const char* kLocale = "en-US";
constexpr std::size_t kIdleKept = 2;
// The share of every word's probability that the vocabulary's words get, whatever came before
// them: enough for a word the user named to win over a similar-sounding common one, little
// enough that it is not heard in every pause (bench/speech has the figures).
constexpr float kVocabularyWeight = 0.02f;

std::string lowered(std::string s) {
  for (auto& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

struct DecoderFree {
  void operator()(ps_decoder_t* d) const { ps_free(d); }
};
using Decoder = std::unique_ptr<ps_decoder_t, DecoderFree>;

Failure recognitionFailure() { return Failure::system("On-device speech recognition failed"); }
Failure loadFailure() { return Failure::system("The speech model could not be loaded"); }

struct ModelFree {
  void operator()(ngram_model_t* m) const { ngram_model_free(m); }
};
using Model = std::unique_ptr<ngram_model_t, ModelFree>;

// An entry is logged once per process however many decoders leave it out.
void logSkipped(const std::vector<std::string>& entries) {
  static std::mutex mutex;
  static std::set<std::string> logged;
  std::lock_guard lock(mutex);
  for (const auto& entry : entries) {
    if (!logged.insert(entry).second) continue;
    std::string shown = unicode::prefixGraphemes(unicode::withoutControls(unicode::repaired(entry)), 40);
    std::replace(shown.begin(), shown.end(), '"', '\'');
    Log::write("speech vocabulary skipped entry=\"" + shown + "\"");
  }
}

// A unigram model of the vocabulary's words, equally likely, read from memory (the library
// reads models from paths only, and a file of ours on disk could be raced).
Model vocabularyModel(ps_decoder_t* ps, const std::vector<std::string>& words) {
  int fd = memfd_create("vuro-vocabulary", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  std::string text = "\\data\\\nngram 1=" + std::to_string(words.size()) + "\n\n\\1-grams:\n";
  char prob[32];
  std::snprintf(prob, sizeof prob, "%.4f ", -std::log10(static_cast<double>(words.size())));
  for (const auto& w : words) text += prob + w + "\n";
  text += "\n\\end\\\n";
  std::size_t written = 0;
  while (written < text.size()) {
    ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n <= 0) {
      ::close(fd);
      return nullptr;
    }
    written += static_cast<std::size_t>(n);
  }
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  Model model(ngram_model_read(ps_get_config(ps), path.c_str(), NGRAM_ARPA, ps_get_logmath(ps)));
  ::close(fd);
  return model;
}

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

  // An idle decoder that knows this vocabulary, or a newly loaded one.
  Result<Decoder> take(const sphinx::Vocabulary& vocabulary) {
    std::string signature = vocabulary.signature();
    {
      std::lock_guard lock(m_mutex);
      auto same = std::find_if(m_idle.begin(), m_idle.end(), [&](const Idle& i) { return i.signature == signature; });
      if (same != m_idle.end()) {
        Decoder d = std::move(same->decoder);
        m_idle.erase(same);
        return d;
      }
      // The vocabulary changed: decoders of the old one would only hold memory.
      m_live -= static_cast<int>(m_idle.size());
      m_idle.clear();
    }
    auto d = load(vocabulary);
    if (!d) return d;
    std::lock_guard lock(m_mutex);
    ++m_live;
    ++m_loads;
    return d;
  }

  // Up to two idle decoders stay loaded, one per side of a meeting note, so that neither side
  // of the next recording waits for a load; more would only hold memory. One whose vocabulary
  // is no longer the one last asked for goes.
  void giveBack(Decoder d, std::string signature) {
    std::lock_guard lock(m_mutex);
    if (m_idle.size() < kIdleKept && (m_idle.empty() || m_idle.front().signature == signature)) {
      m_idle.push_back({std::move(d), std::move(signature)});
    } else {
      --m_live;
      d.reset();
    }
  }

  // Whether any decoder is loaded: the model is then in memory, whatever vocabulary it has.
  bool loaded() {
    std::lock_guard lock(m_mutex);
    return m_live > 0;
  }

  std::mutex& loadMutex() { return m_loadMutex; }
  std::size_t loads() {
    std::lock_guard lock(m_mutex);
    return m_loads;
  }

 private:
  std::filesystem::path m_folder;
  std::mutex m_mutex;
  struct Idle {
    Decoder decoder;
    std::string signature;  // of the vocabulary it knows
  };

  // A decoder of the model; with a vocabulary, its words are in the dictionary (with their
  // pronunciations when new) and in a small model interpolated with the large one.
  Result<Decoder> load(const sphinx::Vocabulary& vocabulary) {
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
    // With a vocabulary the language model is set up after the words are in the dictionary,
    // so the search is built once, as without one.
    bool plain = vocabulary.words.empty();
    cmd_ln_t* config = plain ? cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-lm", lm.c_str(), "-dict",
                                           dict.c_str(), "-fwdflat", "no", "-bestpath", "no", "-vad_postspeech", "20",
                                           "-maxhmmpf", "4000", nullptr)
                             : cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-dict", dict.c_str(),
                                           "-fwdflat", "no", "-bestpath", "no", "-vad_postspeech", "20", "-maxhmmpf",
                                           "4000", nullptr);
    if (!config) return loadFailure();
    Decoder d(ps_init(config));
    cmd_ln_free_r(config);  // the decoder keeps its own reference
    if (!d) return loadFailure();
    if (plain) return d;

    ps_decoder_t* ps = d.get();
    std::vector<std::string> known, skipped;
    for (const auto& word : vocabulary.words) {
      if (char* phones = ps_lookup_word(ps, word.text.c_str())) {
        std::free(phones);  // the dictionary's own pronunciations are better than a guess
        known.push_back(word.text);
        continue;
      }
      auto said = sphinx::pronunciations(word);
      bool added = false;
      for (std::size_t i = 0; i < said.size(); ++i) {
        std::string name = i == 0 ? word.text : word.text + "(" + std::to_string(i + 1) + ")";
        if (ps_add_word(ps, name.c_str(), said[i].c_str(), FALSE) >= 0) added = true;
      }
      if (added) known.push_back(word.text);
      else skipped.push_back(word.text);
    }
    logSkipped(skipped);
    Model large(ngram_model_read(ps_get_config(ps), lm.c_str(), NGRAM_AUTO, ps_get_logmath(ps)));
    if (!large) return loadFailure();
    Model small = known.empty() ? nullptr : vocabularyModel(ps, known);
    if (!known.empty() && !small) {
      // Without the small model the words are in the dictionary but never likely: the
      // dictation goes on as without a vocabulary.
      Log::write("speech vocabulary unused reason=model");
    }
    ngram_model_t* models[] = {large.get(), small.get()};
    char* names[] = {const_cast<char*>("general"), const_cast<char*>("vocabulary")};
    float32 weights[] = {1.0f - kVocabularyWeight, kVocabularyWeight};
    Model set(ngram_model_set_init(ps_get_config(ps), models, names, small ? weights : nullptr, small ? 2 : 1));
    if (!set) return loadFailure();
    if (ps_set_lm(ps, "vocabulary", set.get()) < 0 || ps_set_search(ps, "vocabulary") < 0) return loadFailure();
    return d;
  }

  std::mutex m_loadMutex;  // one prepare loads; the others wait for it
  std::vector<Idle> m_idle;
  int m_live = 0;
  std::size_t m_loads = 0;
};

class SpeechPocketsphinx::DecoderStream final : public SpeechRecognizer::Stream {
 public:
  DecoderStream(std::shared_ptr<Pool> pool, Decoder decoder, std::string signature, OnRecognized onRecognized,
                std::size_t longestBlocks)
      : m_pool(std::move(pool)),
        m_decoder(std::move(decoder)),
        m_signature(std::move(signature)),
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
    m_pool->giveBack(std::move(m_decoder), std::move(m_signature));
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

  Result<std::vector<Recognized>> finish() override {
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
      m_results.push_back(timed(hyp, true));
      if (m_onRecognized) m_onRecognized(m_results.back());
    }
    return {};
  }

  // The span of the current hypothesis's words and their own, from the decoder's segment frames.
  Recognized timed(const std::string& text, bool isFinal) {
    int first = -1, last = -1;
    std::vector<Word> words;
    for (ps_seg_t* seg = ps_seg_iter(m_decoder.get()); seg; seg = ps_seg_next(seg)) {
      int sf = 0, ef = 0;
      ps_seg_frames(seg, &sf, &ef);
      if (first < 0) first = sf;
      last = ef;
      if (!isFinal) continue;
      const char* name = ps_seg_word(seg);
      // Silence, breath and noise have names of their own ("<sil>", "[NOISE]", "++UH++").
      if (!name || !*name || name[0] == '<' || name[0] == '[' || name[0] == '+') continue;
      std::string word = name;
      if (auto alt = word.find('('); alt != std::string::npos && alt > 0) word.resize(alt);  // "read(2)"
      words.push_back({std::move(word), sf / m_frameRate, (ef + 1) / m_frameRate});
    }
    Recognized r{text, 0, 0, isFinal, std::move(words)};
    if (first >= 0) {
      r.start = first / m_frameRate;
      r.end = (last + 1) / m_frameRate;
    }
    return r;
  }

  std::shared_ptr<Pool> m_pool;
  Decoder m_decoder;
  std::string m_signature;
  OnRecognized m_onRecognized;
  double m_frameRate = 100;
  std::string m_lastPartial;
  std::array<int16, kBlock> m_chunk{};
  std::size_t m_intoBlock = 0;  // samples searched since the last block boundary
  std::size_t m_longestBlocks;
  std::size_t m_utteranceBlocks = 0;  // blocks since the utterance began
  std::vector<Recognized> m_results;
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
  // The one model hears English as such: every English locale ("en", "en-GB", "en_IN",
  // "en-Latn-US"), in either separator and any case, is transcribed as its equivalent en-US.
  std::string id = lowered(identifier);
  std::replace(id.begin(), id.end(), '_', '-');
  if (id == "en") return std::string(kLocale);
  if (id.size() < 4 || id.compare(0, 3, "en-") != 0) return std::nullopt;
  // Subtags of letters and digits, one to eight long, as locale identifiers write them.
  std::size_t start = 3;
  while (start <= id.size()) {
    std::size_t end = id.find('-', start);
    if (end == std::string::npos) end = id.size();
    std::size_t length = end - start;
    if (length == 0 || length > 8) return std::nullopt;
    for (std::size_t i = start; i < end; ++i) {
      if (!std::isalnum(static_cast<unsigned char>(id[i]))) return std::nullopt;
    }
    start = end + 1;
  }
  return std::string(kLocale);
}

std::size_t SpeechPocketsphinx::loadCount() const { return m_pool->loads(); }

bool SpeechPocketsphinx::hasModel(const std::string& locale) const {
  return locale == kLocale && m_pool->installed();
}

Result<void> SpeechPocketsphinx::prepare(const std::string& locale) {
  if (locale != kLocale) return VuroError::unsupportedLocale(locale);
  std::lock_guard lock(m_pool->loadMutex());
  sphinx::Vocabulary none;
  if (m_pool->loaded()) return {};
  auto decoder = m_pool->take(none);
  if (!decoder) return decoder.failure();
  m_pool->giveBack(std::move(decoder).value(), none.signature());
  return {};
}

Result<std::unique_ptr<SpeechRecognizer::Stream>> SpeechPocketsphinx::open(
    const std::string& locale, const std::vector<std::string>& vocabulary, OnRecognized onRecognized) {
  if (locale != kLocale) return VuroError::unsupportedLocale(locale);
  auto words = sphinx::vocabularyOf(vocabulary);
  logSkipped(words.skipped);
  auto decoder = m_pool->take(words);
  if (!decoder) return decoder.failure();
  auto stream = std::make_unique<DecoderStream>(m_pool, std::move(decoder).value(), words.signature(),
                                                std::move(onRecognized), m_longestBlocks);
  if (auto r = stream->startStream(); !r) return r.failure();
  return std::unique_ptr<Stream>(std::move(stream));
}

}  // namespace vuro
