// Dictation-style sentences of our own, spoken by Debian's two synthetic voices (flite and
// festival's HTS voice), recognized as `--file` does, with and without the vocabulary, and
// scored twice: the word error rate (lower case, no punctuation) and the written-text error
// rate (words and punctuation marks as tokens, case counts). Also: how many of the
// vocabulary's words come out spelled as written, what loading a decoder with 100 vocabulary
// words costs, and how close the two grapheme-to-phoneme candidates come to the dictionary.
#include "bench/speech/SentenceBench.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include <espeak-ng/speak_lib.h>
#include <flite/cst_lexicon.h>
#include <flite/cst_lts.h>
#include <flite/cst_val.h>
cst_lexicon* cmu_lex_init(void);
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <map>
#include <sstream>

#include "dictation/Transcriber.h"
#include "platform/linux/AudioFileReaderFfmpeg.h"
#include "platform/linux/SpeechPocketsphinx.h"
#include "platform/linux/SpeechPocketsphinxVocabulary.h"

namespace fs = std::filesystem;

namespace vuro::bench {

namespace {

const std::vector<std::string> kSentences{
    "Can you send the quarterly report to Anna by Friday?",
    "Please deploy the new build to Kubernetes before lunch.",
    "I think the meeting on Monday should move to Tuesday.",
    "What time does the train to London leave?",
    "Is the Grafana dashboard showing the new alerts?",
    "I'll review the pull request on GitHub tonight.",
    "Where did Bogdan put the slides for the keynote?",
    "We are flying to New York in December.",
    "Could you ask Priya to check the Terraform plan?",
    "The Postgres backup finished at midnight.",
    "Did you see the message in Slack this morning?",
    "Let's open a Jira ticket for the login bug.",
    "I'm going to Sofia for a conference in March.",
    "Why is the Docker image so large?",
    "Tell Dmitri that the Redis cache is full.",
    "Ask Claude Code to write the tests for the parser.",
    "Are we still meeting with the design team on Thursday?",
    "How many users signed up in January?",
    "I've moved the Figma files to the shared folder.",
    "Should we restart the Kubernetes cluster tonight?",
    "Please book a table for four people on Saturday.",
    "The French and German teams will join the call.",
    "Who is presenting the budget next Wednesday?",
    "I'd like to schedule a review with Anna and Priya.",
    "Do you have the latest numbers from the sales team?",
    "Send the invoice to the client in Chicago.",
    "We should upgrade Postgres before the summer.",
    "Can Bogdan take the support shift on Sunday?",
    "Remind me to call my mother in April.",
    "Will the Grafana alerts reach the team in Slack?",
    "The Vuro release notes are ready for review.",
    "When does the Terraform change go live?",
    "I want the Docker build to run on every commit.",
    "Has Dmitri fixed the Redis timeout yet?",
    "Let's move the standup to ten in the morning.",
    "Which branch on GitHub has the latest fix?",
    "I'm sorry I missed the call with Sofia yesterday.",
    "Please share the Jira board with the new hires.",
    "Were the Figma mockups approved by the client?",
    "Open the project in Claude Code and run the tests.",
    "Our office in New York opens at nine.",
    "Does the English version of the website look right?",
    "Put the report on my desk before Friday.",
    "Should I invite Anna to the planning meeting in October?",
};

const std::vector<std::string> kVocabulary{"Kubernetes", "Anna",   "Grafana", "GitHub", "Bogdan",      "Priya",
                                           "Terraform",  "Postgres", "Slack",  "Jira",   "Docker",      "Dmitri",
                                           "Redis",      "Figma",  "Vuro",    "Sofia",  "Claude Code", "New York"};

struct Voice {
  std::string name;
  // argv of the synthesizer, with {text} and {wav} for the text file and the output.
  std::vector<std::string> argv;
};

const std::vector<Voice> kVoices{
    {"flite", {"flite", "-f", "{text}", "-o", "{wav}"}},
    {"festival HTS", {"text2wave", "-eval", "(voice_cmu_us_slt_arctic_hts)", "{text}", "-o", "{wav}"}},
};

bool runArgv(std::vector<std::string> argv) {
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    int devnull = ::open("/dev/null", O_WRONLY);
    if (devnull >= 0) {
      dup2(devnull, 1);
      dup2(devnull, 2);
    }
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The sentences spoken by the voice, made once into a cache folder (not committed).
std::vector<fs::path> spoken(const Voice& voice) {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  fs::path root = cache && *cache ? fs::path(cache) : fs::path(home ? home : "/tmp") / ".cache";
  std::string folderName = voice.name;
  std::replace(folderName.begin(), folderName.end(), ' ', '-');
  fs::path folder = root / "vuro-speech-bench" / folderName;
  fs::create_directories(folder);
  std::vector<fs::path> out;
  for (std::size_t i = 0; i < kSentences.size(); ++i) {
    fs::path wav = folder / (std::to_string(i) + ".wav");
    fs::path text = folder / (std::to_string(i) + ".txt");
    std::string have;
    if (std::ifstream in(text); in) std::getline(in, have);
    if (have != kSentences[i] || !fs::exists(wav)) {
      std::ofstream(text) << kSentences[i] << "\n";
      auto argv = voice.argv;
      for (auto& a : argv) {
        if (a == "{text}") a = text.string();
        if (a == "{wav}") a = wav.string();
      }
      if (!runArgv(argv)) std::fprintf(stderr, "could not synthesize with %s\n", voice.name.c_str());
    }
    out.push_back(wav);
  }
  return out;
}

bool isMark(char c) { return c == '.' || c == '?' || c == '!' || c == ','; }

// Lower case, punctuation marks dropped.
std::vector<std::string> plainWords(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) {
    std::string word;
    for (char c : w)
      if (!isMark(c)) word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!word.empty()) out.push_back(word);
  }
  return out;
}

// Words as written and punctuation marks, each a token.
std::vector<std::string> writtenTokens(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) {
    std::string word;
    std::vector<std::string> marks;
    for (char c : w) {
      if (isMark(c)) marks.emplace_back(1, c);
      else word += c;
    }
    if (!word.empty()) out.push_back(word);
    for (auto& m : marks) out.push_back(m);
  }
  return out;
}

// Whole-word occurrences of the phrase (as written) in the text.
std::size_t occurrences(const std::string& text, const std::string& phrase) {
  std::size_t n = 0;
  for (std::size_t at = text.find(phrase); at != std::string::npos; at = text.find(phrase, at + 1)) {
    bool startOk = at == 0 || !std::isalpha(static_cast<unsigned char>(text[at - 1]));
    std::size_t end = at + phrase.size();
    bool endOk = end >= text.size() || !std::isalpha(static_cast<unsigned char>(text[end]));
    if (startOk && endOk) ++n;
  }
  return n;
}

struct Score {
  std::size_t wordErrors = 0, words = 0, tokenErrors = 0, tokens = 0, named = 0, namedRight = 0;
  // The same text as the recognizer gave it before it was written: lower case, no marks.
  std::size_t unwrittenErrors = 0;
  double unwritten() const { return 100.0 * static_cast<double>(unwrittenErrors) / static_cast<double>(tokens); }
  double wer() const { return 100.0 * static_cast<double>(wordErrors) / static_cast<double>(words); }
  double written() const { return 100.0 * static_cast<double>(tokenErrors) / static_cast<double>(tokens); }
  double spelled() const { return named ? 100.0 * static_cast<double>(namedRight) / static_cast<double>(named) : 0; }
  double decodeSeconds = 0;  // recognition of the files, the model loaded
};

void sentenceSets(const EditDistance& distance, bool verbose) {
  SpeechPocketsphinx speech;
  AudioFileReaderFfmpeg reader;
  std::printf("sentences: %zu of our own, vocabulary of %zu entries\n", kSentences.size(), kVocabulary.size());
  Score total[2];
  for (const auto& voice : kVoices) {
    auto files = spoken(voice);
    Score score[2];
    for (int withVocabulary = 0; withVocabulary < 2; ++withVocabulary) {
      const std::vector<std::string> vocabulary = withVocabulary ? kVocabulary : std::vector<std::string>{};
      Score& s = score[withVocabulary];
      (void)speech.open("en-US", vocabulary, nullptr);  // the decoder for it loaded before the clock
      for (std::size_t i = 0; i < files.size(); ++i) {
        auto began = std::chrono::steady_clock::now();
        auto heard = Transcriber::transcribe(speech, reader, files[i], "en-US", vocabulary);
        s.decodeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        std::string text = heard ? *heard : std::string();
        auto refWords = plainWords(kSentences[i]), refTokens = writtenTokens(kSentences[i]);
        s.wordErrors += distance(refWords, plainWords(text));
        s.words += refWords.size();
        s.tokenErrors += distance(refTokens, writtenTokens(text));
        s.unwrittenErrors += distance(refTokens, plainWords(text));
        s.tokens += refTokens.size();
        for (const auto& entry : kVocabulary) {
          std::size_t want = occurrences(kSentences[i], entry);
          s.named += want;
          s.namedRight += std::min(want, occurrences(text, entry));
        }
        if (verbose) std::printf("  %-13s %s | %s\n", voice.name.c_str(), withVocabulary ? "vocab" : "none ", text.c_str());
      }
      total[withVocabulary].wordErrors += s.wordErrors;
      total[withVocabulary].words += s.words;
      total[withVocabulary].tokenErrors += s.tokenErrors;
      total[withVocabulary].unwrittenErrors += s.unwrittenErrors;
      total[withVocabulary].tokens += s.tokens;
      total[withVocabulary].named += s.named;
      total[withVocabulary].namedRight += s.namedRight;
      total[withVocabulary].decodeSeconds += s.decodeSeconds;
    }
    std::printf("  %-13s %-17s WER %5.1f%%  written %5.1f%%  (%+.1f)  vocabulary words as written %zu/%zu (%.0f%%)\n",
                voice.name.c_str(), "as before", score[0].wer(), score[0].unwritten(),
                score[0].unwritten() - score[0].wer(), std::size_t{0}, score[0].named, 0.0);
    for (int v = 0; v < 2; ++v) {
      std::printf("  %-13s %-17s WER %5.1f%%  written %5.1f%%  (%+.1f)  vocabulary words as written %zu/%zu (%.0f%%)\n",
                  voice.name.c_str(), v ? "with vocabulary" : "without", score[v].wer(), score[v].written(),
                  score[v].written() - score[v].wer(), score[v].namedRight, score[v].named, score[v].spelled());
    }
  }
  std::printf("  recognition time of both sets (the decoder loaded): %.2f s without the vocabulary, %.2f s with it "
              "(ratio %.2f)\n",
              total[0].decodeSeconds, total[1].decodeSeconds, total[1].decodeSeconds / total[0].decodeSeconds);
  std::printf("  %-13s %-17s WER %5.1f%%  written %5.1f%%  (%+.1f)\n", "both voices", "as before", total[0].wer(),
              total[0].unwritten(), total[0].unwritten() - total[0].wer());
  for (int v = 0; v < 2; ++v) {
    std::printf("  %-13s %-17s WER %5.1f%%  written %5.1f%%  (%+.1f)  vocabulary words as written %zu/%zu (%.0f%%)\n",
                "both voices", v ? "with vocabulary" : "without", total[v].wer(), total[v].written(),
                total[v].written() - total[v].wer(), total[v].namedRight, total[v].named, total[v].spelled());
  }
  std::printf("\n");
}

long rssKb() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// Made-up product and people's names, none in the dictionary.
std::vector<std::string> hundredWords() {
  std::vector<std::string> out = kVocabulary;
  const char* first[] = {"Bra", "Ken", "Zor", "Mil", "Tav", "Quin", "Dros", "Fel", "Gru", "Lum"};
  const char* second[] = {"dex", "vani", "mo", "trix", "lor", "bek", "sul", "pira", "nox", "gan"};
  for (int i = 0; out.size() < 100; ++i) out.push_back(std::string(first[i % 10]) + second[(i / 10 + i) % 10] + "o");
  return out;
}

void loading() {
  auto words = hundredWords();
  std::vector<double> plain, withWords;
  std::vector<long> plainKb, withKb;
  for (int round = 0; round < 5; ++round) {
    for (int v = 0; v < 2; ++v) {
      malloc_trim(0);
      long before = rssKb();
      SpeechPocketsphinx speech;
      auto t = std::chrono::steady_clock::now();
      auto stream = speech.open("en-US", v ? words : std::vector<std::string>{}, nullptr);
      double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
      long after = rssKb();
      (v ? withWords : plain).push_back(ms);
      (v ? withKb : plainKb).push_back(after - before);
    }
  }
  auto med = [](auto v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  std::printf("loading a decoder, median of 5\n  without a vocabulary: %.0f ms, +%.1f MB\n"
              "  with %zu vocabulary words: %.0f ms, +%.1f MB  (adds %.0f ms, %.1f MB)\n\n",
              med(plain), med(plainKb) / 1024.0, words.size(), med(withWords), med(withKb) / 1024.0,
              med(withWords) - med(plain), (med(withKb) - med(plainKb)) / 1024.0);
}

// The two grapheme-to-phoneme candidates against the dictionary's own pronunciations, on
// words that are in it (flite's rules alone, without its lexicon, which holds the same words).
std::map<std::string, std::string> ipaToCmu() {
  return {{"ɑ", "AA"},  {"ɑː", "AA"}, {"ɒ", "AA"},  {"æ", "AE"},  {"ʌ", "AH"},  {"ə", "AH"},  {"ɐ", "AH"},  {"ɚ", "ER"},
          {"ɜ", "ER"},  {"ɜː", "ER"}, {"ɝ", "ER"},  {"ɔ", "AO"},  {"ɔː", "AO"}, {"aʊ", "AW"}, {"aɪ", "AY"}, {"ɛ", "EH"},
          {"e", "EH"},  {"eɪ", "EY"}, {"ɪ", "IH"},  {"ᵻ", "IH"},  {"i", "IY"},  {"iː", "IY"}, {"oʊ", "OW"}, {"əʊ", "OW"},
          {"o", "OW"},  {"ɔɪ", "OY"}, {"ʊ", "UH"},  {"u", "UW"},  {"uː", "UW"}, {"b", "B"},   {"tʃ", "CH"}, {"d", "D"},
          {"ð", "DH"},  {"f", "F"},   {"ɡ", "G"},   {"g", "G"},   {"h", "HH"},  {"dʒ", "JH"}, {"k", "K"},   {"l", "L"},
          {"m", "M"},   {"n", "N"},   {"ŋ", "NG"},  {"p", "P"},   {"ɹ", "R"},   {"r", "R"},   {"s", "S"},   {"ʃ", "SH"},
          {"t", "T"},   {"θ", "TH"},  {"v", "V"},   {"w", "W"},   {"j", "Y"},   {"z", "Z"},   {"ʒ", "ZH"},  {"ɾ", "T"},
          {"ʔ", "T"},   {"n̩", "AH N"}, {"l̩", "AH L"}, {"əl", "AH L"}, {"ɑːɹ", "AA R"}, {"ɛɹ", "EH R"}, {"ɪɹ", "IH R"},
          {"ʊɹ", "UH R"}, {"ɔːɹ", "AO R"}, {"ɔɹ", "AO R"}, {"oːɹ", "AO R"}, {"aɪɚ", "AY ER"}, {"aʊɚ", "AW ER"}, {"iə", "IY AH"},
          {"eə", "EH R"}, {"ʊə", "UH R"}, {"x", "K"}};
}

std::vector<std::string> split(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

void graphemeToPhoneme(const EditDistance& distance) {
  cst_lexicon* lex = cmu_lex_init();
  bool espeak = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0) > 0 &&
                espeak_SetVoiceByName("en-us") == EE_OK;
  auto map = ipaToCmu();
  std::ifstream dict(SpeechPocketsphinx::defaultModelFolder() / "en-us" / "cmudict-en-us.dict");
  std::size_t line = 0, words = 0, phones = 0, fliteErrors = 0, espeakErrors = 0, fliteExact = 0, espeakExact = 0,
              unmapped = 0;
  double fliteMs = 0, espeakMs = 0;
  for (std::string entry; std::getline(dict, entry);) {
    if (++line % 300 != 0) continue;
    auto parts = split(entry);
    if (parts.size() < 2) continue;
    const std::string& word = parts[0];
    if (!std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; })) continue;
    std::vector<std::string> ref(parts.begin() + 1, parts.end());

    auto t = std::chrono::steady_clock::now();
    cst_val* lts = lts_apply(word.c_str(), "", lex->lts_rule_set);
    std::string fromFlite;
    for (const cst_val* v = lts; v; v = val_cdr(v)) {
      std::string p = val_string(val_car(v));
      std::string up;
      for (char c : p)
        if (!(c >= '0' && c <= '9')) up += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (up == "AX") up = "AH";
      if (up == "AXR") up = "ER";
      if (up == "PAU") continue;
      fromFlite += up + " ";
    }
    if (lts) delete_val(lts);
    fliteMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();

    std::string fromEspeak;
    if (espeak) {
      t = std::chrono::steady_clock::now();
      const void* text = word.c_str();
      const char* ipa = espeak_TextToPhonemes(&text, espeakCHARS_UTF8, 0x02 | (' ' << 8));
      std::string raw = ipa ? ipa : "";
      espeakMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
      for (auto& p : split(raw)) {
        std::string bare;
        for (std::size_t i = 0; i < p.size();) {
          // Stress marks (ˈ ˌ) and the length mark stay out unless part of a known phone.
          if (p.compare(i, 2, "ˈ") == 0 || p.compare(i, 2, "ˌ") == 0) {
            i += 2;
            continue;
          }
          bare += p[i++];
        }
        auto it = map.find(bare);
        if (it == map.end()) {
          std::string noLength = bare;
          if (auto at = noLength.find("ː"); at != std::string::npos) noLength.erase(at, std::string("ː").size());
          it = map.find(noLength);
        }
        if (it == map.end()) {
          ++unmapped;
          continue;
        }
        fromEspeak += it->second + " ";
      }
    }
    auto f = split(fromFlite), e = split(fromEspeak);
    ++words;
    phones += ref.size();
    fliteErrors += distance(ref, f);
    espeakErrors += distance(ref, e);
    fliteExact += f == ref;
    espeakExact += e == ref;
  }
  auto rate = [&](std::size_t errors) { return 100.0 * static_cast<double>(errors) / static_cast<double>(phones); };
  std::printf("grapheme to phoneme, %zu dictionary words (every 300th), %zu phones\n", words, phones);
  std::printf("  flite's letter-to-sound rules: phone error rate %5.1f%%, words exactly right %5.1f%%, %.3f ms a word\n",
              rate(fliteErrors), 100.0 * static_cast<double>(fliteExact) / static_cast<double>(words),
              fliteMs / static_cast<double>(words));
  if (espeak) {
    std::printf("  espeak-ng (IPA mapped to the model's phones): phone error rate %5.1f%%, words exactly right %5.1f%%, "
                "%.3f ms a word, %zu phones without a mapping\n\n",
                rate(espeakErrors), 100.0 * static_cast<double>(espeakExact) / static_cast<double>(words),
                espeakMs / static_cast<double>(words), unmapped);
  } else {
    std::printf("  espeak-ng could not start\n\n");
  }
}

}  // namespace

void vocabularyFigures(const EditDistance& distance, bool verbose) {
  graphemeToPhoneme(distance);
  loading();
  sentenceSets(distance, verbose);
}

}  // namespace vuro::bench
