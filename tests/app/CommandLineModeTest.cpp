#include "app/CommandLineMode.h"

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/AccountFile.h"
#include "core/Config.h"
#include "core/async/ManualExecutor.h"
#include "platform/linux/AudioFileReaderFfmpeg.h"
#include "platform/linux/SpeechPocketsphinx.h"
#include "tests/support/SpeechFixtures.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestServices.h"

namespace vuro {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using testing::StandInService;
using Reply = StandInService::Reply;
namespace speech = testing::speech;

TEST(CommandLineParse, TakesValuesFlagsAndUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    CommandLineMode::Arguments parsed;
    bool job;
  };
  const std::vector<Case> cases = {
      {{"--text", "hi", "--raw"}, {{{"--text", "hi"}}, {"--raw"}}, true},
      // A value is taken as it stands, even when it looks like a flag.
      {{"--text", "--raw"}, {{{"--text", "--raw"}}, {}}, true},
      {{"--mcp", "--raw"}, {{{"--mcp", "--raw"}}, {}}, false},
      {{"--text", "a", "--text", "b"}, {{{"--text", "b"}}, {}}, true},
      {{"--color", "red", "--text", "a"}, {{{"--color", "red"}, {"--text", "a"}}, {}}, true},
      {{"--file", "x.wav", "--cloud", "--raw"}, {{{"--file", "x.wav"}}, {"--cloud", "--raw"}}, true},
      {{"--help"}, {{{"--help", ""}}, {}}, false},
      {{"--help", "me", "--text", "a"}, {{{"--help", "me"}, {"--text", "a"}}, {}}, false},
      {{"--raw"}, {{}, {"--raw"}}, false},
      {{"--text"}, {{{"--help", ""}}, {}}, false},
      {{"hello", "--text", "a"}, {{{"--help", ""}, {"--text", "a"}}, {}}, false},
      {{"--app", "Mail"}, {{{"--app", "Mail"}}, {}}, false},
  };
  for (const auto& c : cases) {
    auto parsed = CommandLineMode::parse(c.args);
    EXPECT_EQ(parsed, c.parsed) << ::testing::PrintToString(c.args);
    EXPECT_EQ(CommandLineMode::hasJob(parsed), c.job) << ::testing::PrintToString(c.args);
  }
}

// Runs the mode in-process against a temporary home and the stand-in service.
class CommandLineModeTest : public ::testing::Test {
 protected:
  // The real on-device speech and file reader, loaded once for the suite.
  static void SetUpTestSuite() {
    s_platform = new Platform;
    s_platform->speech = std::make_unique<SpeechPocketsphinx>();
    s_platform->audioFiles = std::make_unique<AudioFileReaderFfmpeg>();
  }
  static void TearDownTestSuite() {
    delete s_platform;
    s_platform = nullptr;
  }

  void SetUp() override {
    m_service.useAsServer();
    ASSERT_TRUE((AccountFile{"T0KEN", "me@example.com"}.write().ok()));
  }

  int run(std::vector<std::string> args) {
    m_out.str("");
    m_err.str("");
    Services services(m_executor, testing::testServices());
    CommandLineMode::Environment environment{*s_platform, services, m_out, m_err};
    return CommandLineMode::run(args, environment);
  }

  static inline Platform* s_platform = nullptr;
  testing::TempHome m_home;
  StandInService m_service;
  ManualExecutor m_executor;
  std::ostringstream m_out, m_err;
};

TEST_F(CommandLineModeTest, PrintsTheUsageWhenTheArgumentsMakeNoJob) {
  const std::string usage =
      "Usage:\n"
      "  Vuro --file <audio> [--cloud] [--app <name>] [--window <title>] [--before <text>] [--raw]\n"
      "  Vuro --text <transcript> [--app <name>] [--window <title>] [--before <text>]\n"
      "  Vuro --text <instruction> --selected <text> [--app <name>] [--window <title>]\n"
      "  Vuro --mcp\n\n"
      "  --file    transcribe an audio file with this computer's on-device model, then clean it up on the Vuro server\n"
      "  --cloud   with --file: send the file to the Vuro server instead, which hears Bulgarian and English\n"
      "  --text    skip speech recognition and clean up this transcript\n"
      "  --app, --window, --before   describe the field the text is meant for\n"
      "  --selected  command mode: the transcript is an instruction that rewrites this selected text\n"
      "  --raw     print what this computer heard, without the server\n"
      "  --mcp     serve the notes, read-only, to Claude and other AI apps (MCP over stdin and stdout)\n\n"
      "Everything but --raw and --mcp needs Vuro to be signed in (Settings > Account).\n";
  for (auto args : std::vector<std::vector<std::string>>{{"--help"}, {"--raw"}, {"--text"}, {"word"}, {"--mcp", "--raw"}}) {
    EXPECT_EQ(run(args), 2);
    EXPECT_EQ(m_out.str(), usage);
    EXPECT_EQ(m_err.str(), "");
  }
  EXPECT_TRUE(m_service.requests().empty());
}

TEST_F(CommandLineModeTest, CleansUpATranscriptForTheDescribedField) {
  m_service.script("cleanup", Reply::json(200, R"({"text":"Hello there."})"));
  EXPECT_EQ(run({"--text", "hello there", "--app", "Mail", "--window", "Draft", "--before", "Dear Ann,", "--cloud"}), 0);
  EXPECT_THAT(m_out.str(), MatchesRegex("server [0-9]+ ms: Hello there\\.\n"));
  auto requests = m_service.requests("cleanup");
  ASSERT_EQ(requests.size(), 1u);
  auto body = requests[0].json().value();
  EXPECT_EQ(body["transcript"], "hello there");
  EXPECT_EQ(body["context"]["app"]["name"], "Mail");
  EXPECT_EQ(body["context"]["window_title"], "Draft");
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer T0KEN");
}

TEST_F(CommandLineModeTest, RawTextDoesNothingButATextThatLooksLikeAFlagIsCleanedUp) {
  EXPECT_EQ(run({"--text", "hello", "--raw"}), 0);
  EXPECT_EQ(m_out.str(), "");
  EXPECT_TRUE(m_service.requests().empty());

  m_service.script("cleanup", Reply::json(200, R"({"text":"Raw."})"));
  EXPECT_EQ(run({"--text", "--raw"}), 0);
  EXPECT_THAT(m_out.str(), MatchesRegex("server [0-9]+ ms: Raw\\.\n"));
  EXPECT_EQ(m_service.requests("cleanup").at(0).json().value()["transcript"], "--raw");
}

TEST_F(CommandLineModeTest, CommandKeepsTheSelectionsEdgesOrSaysUnchanged) {
  m_service.script("command", std::vector<Reply>{Reply::json(200, R"({"text":"Good day","unchanged":false,"instruction":"x"})"),
                                                 Reply::json(200, R"({"text":"ignored","unchanged":true,"instruction":"x"})")});
  EXPECT_EQ(run({"--text", "make it formal", "--selected", "  hi "}), 0);
  EXPECT_THAT(m_out.str(), MatchesRegex("server [0-9]+ ms:   Good day \n"));
  auto body = m_service.requests("command").at(0).body;
  EXPECT_THAT(body, HasSubstr("make it formal"));
  EXPECT_THAT(body, HasSubstr("  hi "));

  EXPECT_THAT(body, HasSubstr("TextEdit"));  // the described field goes along

  // Without the app context setting the command is sent without the field.
  Config config;
  config.serverURL = m_service.baseURL();
  config.useAppContext = false;
  ASSERT_TRUE(config.write().ok());
  EXPECT_EQ(run({"--text", "make it formal", "--selected", "hi"}), 0);
  EXPECT_THAT(m_out.str(), MatchesRegex("server [0-9]+ ms: \\(unchanged\\)\n"));
  EXPECT_THAT(m_service.requests("command").at(1).body, ::testing::Not(HasSubstr("TextEdit")));
}

TEST_F(CommandLineModeTest, FailuresGoToStandardErrorWithStatusOne) {
  EXPECT_EQ(run({"--text", "do it", "--selected", "   "}), 1);
  EXPECT_EQ(m_err.str(), "error: Select text before you speak a command\n");
  EXPECT_EQ(m_out.str(), "");

  m_service.script("cleanup", Reply::error(401, "signed_out", "Sign in to Vuro first"));
  EXPECT_EQ(run({"--text", "hello"}), 1);
  EXPECT_EQ(m_err.str(), "error: Sign in to Vuro first\n");

  for (auto cloud : {false, true}) {
    std::vector<std::string> args{"--file", (m_home.path() / "missing.wav").string()};
    if (cloud) args.push_back("--cloud");
    EXPECT_EQ(run(args), 1);
    EXPECT_THAT(m_err.str(), MatchesRegex("error: .*missing\\.wav.*\n"));
    EXPECT_EQ(m_out.str(), "");
  }

  std::ofstream(Config::file()) << "{not json";
  EXPECT_EQ(run({"--text", "hello"}), 1);
  EXPECT_THAT(m_err.str(), MatchesRegex("error: config\\.json cannot be read: .+\n"));
  EXPECT_EQ(m_service.requests().size(), 1u);  // only the signed-out clean-up went out
}

TEST_F(CommandLineModeTest, AFileThatIsNoRegularFileIsAUsageError) {
  const auto fifo = m_home.path() / "pipe.wav";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // read, it would wait for a writer for good
  const auto link = m_home.path() / "link.wav";
  std::filesystem::create_symlink(fifo, link);
  const std::string usage = (run({"--help"}), m_out.str());
  for (const std::string& file : {fifo.string(), link.string(), m_home.path().string(), std::string("/dev/zero")}) {
    for (const char* mode : {"--raw", "--cloud", "--app"}) {
      std::vector<std::string> args{"--file", file, mode};
      if (std::string(mode) == "--app") args.push_back("Editor");
      EXPECT_EQ(run(args), 2) << file << " " << mode;
      EXPECT_EQ(m_out.str(), usage);
      EXPECT_EQ(m_err.str(), "error: Not a regular file: " + file + "\n");
    }
  }
  EXPECT_TRUE(m_service.requests().empty());
}

TEST_F(CommandLineModeTest, AFileArgumentIsAlwaysALocalPath) {
  // Were it taken for a URL, the recording would be fetched from the stand-in service.
  auto url = "http://127.0.0.1:" + std::to_string(m_service.port()) + "/recording.wav";
  EXPECT_EQ(run({"--file", url, "--raw"}), 1);
  EXPECT_THAT(m_err.str(), HasSubstr("recording.wav"));
  EXPECT_TRUE(m_service.requests().empty());
}

TEST_F(CommandLineModeTest, RecognizesAFileOnThisComputer) {
  auto wav = speech::goForwardWav(m_home.path());
  EXPECT_EQ(run({"--file", wav.string(), "--raw", "--text", "ignored"}), 0);
  // Heard as speech::kGoForwardWords, written as a sentence.
  EXPECT_THAT(m_out.str(), MatchesRegex("speech [0-9]+ ms: Go forward ten meters\\.\n"));
  EXPECT_TRUE(m_service.requests().empty());

  // The transcript becomes the instruction of a command.
  m_service.script("command", Reply::json(200, R"({"text":"Went","unchanged":false,"instruction":"x"})"));
  EXPECT_EQ(run({"--file", wav.string(), "--selected", "Go"}), 0);
  EXPECT_THAT(m_out.str(), MatchesRegex("speech [0-9]+ ms: Go forward ten meters\\.\nserver [0-9]+ ms: Went\n"));
  EXPECT_THAT(m_service.requests("command").at(0).body, HasSubstr("Go forward ten meters."));
}

TEST_F(CommandLineModeTest, CloudSendsTheFileAndIgnoresRawAndSelected) {
  auto wav = speech::goForwardWav(m_home.path());
  m_service.script("dictation", Reply::json(200, R"({"text":"Go forward ten meters.","raw":"go forward ten meters","words":4})"));
  EXPECT_EQ(run({"--file", wav.string(), "--cloud", "--raw", "--selected", "x"}), 0);
  EXPECT_THAT(m_out.str(), MatchesRegex("heard: go forward ten meters\nserver [0-9]+ ms: Go forward ten meters\\.\n"));
  ASSERT_EQ(m_service.requests().size(), 1u);
  EXPECT_THAT(m_service.requests("dictation").at(0).body, HasSubstr("TextEdit"));
}

TEST_F(CommandLineModeTest, IllFormedTextArgumentsStillTravelWithTheField) {
  auto wav = speech::goForwardWav(m_home.path());
  m_service.script("dictation", Reply::json(200, R"({"text":"x","raw":"x","words":1})"));
  EXPECT_EQ(run({"--file", wav.string(), "--cloud", "--window", "Caf\xc3"}), 0);
  auto body = m_service.requests("dictation").at(0).body;
  EXPECT_THAT(body, HasSubstr("Caf\uFFFD"));  // the window title, repaired, not a lost context
  EXPECT_THAT(body, ::testing::Not(HasSubstr("name=\"context\"\r\n\r\nnull")));
}

}  // namespace
}  // namespace vuro
