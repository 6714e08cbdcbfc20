#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "core/Files.h"
#include "core/ServerClient.h"
#include "core/Uuid.h"
#include "tests/core/net/ServiceFixture.h"
#include "tests/support/ScriptedTransport.h"

namespace vuro::testing {
namespace {

class ServerRequestsTest : public ServiceFixture {
 protected:
  std::filesystem::path audioFile(const std::string& name, std::string bytes) {
    auto file = home.path() / name;
    EXPECT_TRUE(files::writeAtomically(file, bytes).ok());
    return file;
  }
  static std::string boundaryOf(const StandInService::Request& request) {
    std::string type = request.header("Content-Type").value_or("");
    std::string prefix = "multipart/form-data; boundary=";
    EXPECT_TRUE(type.starts_with(prefix)) << type;
    return type.substr(prefix.size());
  }
  static std::string textPart(const std::string& boundary, const std::string& name, const std::string& value) {
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
  }
  static std::string audioPart(const std::string& boundary, const std::string& ext, const std::string& type,
                               const std::string& bytes) {
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"audio\"; filename=\"dictation." + ext +
           "\"\r\nContent-Type: " + type + "\r\n\r\n" + bytes + "\r\n";
  }
};

TEST_F(ServerRequestsTest, SignInBodiesCarryTheAddressAndTheDevice) {
  service.scriptSignIn("ann@example.com", "tok-9", 0);
  auto client = currentClient();
  ASSERT_TRUE(client.startSignIn(" ann@example.com").ok());
  auto poll = client.poll("R1");
  ASSERT_TRUE(poll.ok());
  ASSERT_FALSE(poll->pending());
  EXPECT_EQ(*poll->signedIn, (ServerClient::Poll::SignedIn{"tok-9", Account{"ann@example.com"}}));

  Json start = *service.requests("auth/start").at(0).json();
  EXPECT_EQ(start, (Json{{"email", " ann@example.com"},
                         {"device", {{"id", testDevice().id}, {"name", "Test computer"}}}}));
  EXPECT_EQ(service.requests("auth/poll").at(0).body, R"({"request":"R1"})");
}

TEST_F(ServerRequestsTest, PollIsSignedInOnlyWithTokenAndAccount) {
  struct Row {
    const char* answer;
    bool ok;
    bool signedIn;
  } rows[] = {
      {R"({"token":"t"})", true, false},
      {R"({"account":{"email":"a@b"}})", true, false},
      {R"({"token":null,"account":{"email":"a@b"}})", true, false},
      {R"({"token":"t","account":{"email":"a@b"}})", true, true},
      {R"({"token":"t","account":{"mail":"a@b"}})", false, false},
      {R"({"token":5})", false, false},
      {R"([])", false, false},
  };
  for (const auto& row : rows) {
    service.script("auth/poll", Reply::json(200, row.answer));
    auto poll = currentClient().poll("R1");
    ASSERT_EQ(poll.ok(), row.ok) << row.answer;
    if (poll.ok()) {
      EXPECT_EQ(!poll->pending(), row.signedIn) << row.answer;
    }
  }
}

TEST_F(ServerRequestsTest, CleanupLeavesOutAnAbsentContext) {
  service.script("cleanup", Reply::json(200, R"({"text":"Hello."})"));
  auto client = currentClient();
  auto cleaned = client.cleanup("hello", std::nullopt, {});
  ASSERT_TRUE(cleaned.ok());
  EXPECT_EQ(*cleaned, "Hello.");
  FocusFields focus{"Editor", "org.example.editor", "Doc", std::nullopt, std::nullopt,
                    "before", std::nullopt, std::nullopt, false};
  ASSERT_TRUE(client.cleanup("hi", focus, {"Vuro", "Ann"}).ok());

  auto sent = service.requests("cleanup");
  EXPECT_EQ(sent.at(0).body, R"({"transcript":"hello","vocabulary":[]})");
  EXPECT_EQ(*sent.at(1).json(), (Json{{"transcript", "hi"},
                                      {"vocabulary", {"Vuro", "Ann"}},
                                      {"context",
                                       {{"app", {{"name", "Editor"}, {"bundle_id", "org.example.editor"}}},
                                        {"secure", false},
                                        {"window_title", "Doc"},
                                        {"field", {{"text_before", "before"}}}}}}));
}

TEST(ServerContext, FieldsAppearOnlyWhenPresent) {
  FocusFields bare{"App", "id.app", {}, {}, {}, {}, {}, {}, true};
  EXPECT_EQ(ServerClient::context(&bare), (Json{{"app", {{"name", "App"}, {"bundle_id", "id.app"}}}, {"secure", true}}));

  FocusFields emptySelection = bare;
  emptySelection.selectedText = "";
  EXPECT_EQ(ServerClient::context(&emptySelection)->at("field"), (Json{{"selected", ""}}));

  FocusFields full{"App", "id.app", "W", "text", "To", "ab", "c", "de", false};
  EXPECT_EQ(ServerClient::context(&full)->at("field"),
            (Json{{"role", "text"}, {"label", "To"}, {"text_before", "ab"}, {"selected", "c"}, {"text_after", "de"}}));
  EXPECT_EQ(ServerClient::context(nullptr), std::nullopt);
  EXPECT_EQ(ServerClient::json(std::nullopt), "null");
  EXPECT_EQ(ServerClient::json(Json::array({"a", "b"})), R"(["a","b"])");
  EXPECT_EQ(ServerClient::json(Json("\xff")), "null");  // cannot be written as JSON
}

TEST_F(ServerRequestsTest, DictationSendsTheFormAndTheAudioByteExact) {
  service.script("dictation", Reply::json(200, R"({"text":"Hi.","raw":"hi","words":1})"));
  std::string bytes("RIFF\0\r\n--x\xff", 11);
  auto file = audioFile("take.wav", bytes);
  FocusFields focus{"App", "id.app", {}, {}, {}, {}, {}, {}, false};
  auto client = currentClient();
  auto first = client.dictation(file, std::nullopt, {});
  ASSERT_TRUE(first.ok()) << first.failure().description();
  EXPECT_EQ(first->text, "Hi.");
  EXPECT_EQ(first->raw, "hi");
  EXPECT_EQ(first->words, 1);
  ASSERT_TRUE(client.dictation(file, focus, {"Vuro"}).ok());

  auto sent = service.requests("dictation");
  std::string b = boundaryOf(sent.at(0));
  EXPECT_TRUE(Uuid::parse(b).has_value());
  EXPECT_EQ(b, Uuid::parse(b)->text());  // upper case
  EXPECT_EQ(sent.at(0).body, textPart(b, "context", "null") + textPart(b, "vocabulary", "[]") +
                                 audioPart(b, "wav", "audio/wav", bytes) + "--" + b + "--\r\n");
  std::string b2 = boundaryOf(sent.at(1));
  EXPECT_NE(b, b2);
  EXPECT_EQ(sent.at(1).body, textPart(b2, "context", ServerClient::json(ServerClient::context(&focus))) +
                                 textPart(b2, "vocabulary", R"(["Vuro"])") +
                                 audioPart(b2, "wav", "audio/wav", bytes) + "--" + b2 + "--\r\n");
  EXPECT_EQ(sent.at(1).chosenHeaders().back().first, "Content-Type");
}

TEST_F(ServerRequestsTest, AudioNameAndTypeFollowTheExtension) {
  service.script("dictation", Reply::json(200, R"({"text":"","raw":"","words":0})"));
  std::pair<const char*, const char*> rows[] = {
      {"a.WAV", "wav"}, {"a.Wav", "wav"}, {"a.m4a", "m4a"}, {"a.mp3", "m4a"}, {"noextension", "m4a"}};
  for (const auto& [name, ext] : rows) {
    auto file = audioFile(name, "data");
    ASSERT_TRUE(currentClient().dictation(file, std::nullopt, {}).ok()) << name;
    auto request = service.requests("dictation").back();
    std::string type = std::string(ext) == "wav" ? "audio/wav" : "audio/mp4";
    EXPECT_NE(request.body.find(audioPart(boundaryOf(request), ext, type, "data")), std::string::npos) << name;
  }
}

TEST_F(ServerRequestsTest, CommandSendsTheInstructionOrTheAudio) {
  service.script("command", Reply::json(200, R"({"text":"HI","unchanged":false,"instruction":"shout"})"));
  auto client = currentClient();
  auto typed = client.command("hi", "shout", std::nullopt, std::nullopt, {});
  ASSERT_TRUE(typed.ok()) << typed.failure().description();
  EXPECT_EQ(typed->text, "HI");
  EXPECT_FALSE(typed->unchanged);
  EXPECT_EQ(typed->instruction, "shout");
  auto file = audioFile("spoken.m4a", "aac");
  ASSERT_TRUE(client.command("hi", std::nullopt, file, std::nullopt, {}).ok());

  auto sent = service.requests("command");
  std::string b = boundaryOf(sent.at(0));
  EXPECT_EQ(sent.at(0).body, textPart(b, "selection", "hi") + textPart(b, "context", "null") +
                                 textPart(b, "vocabulary", "[]") + textPart(b, "instruction", "shout") + "--" + b +
                                 "--\r\n");
  b = boundaryOf(sent.at(1));
  EXPECT_EQ(sent.at(1).body, textPart(b, "selection", "hi") + textPart(b, "context", "null") +
                                 textPart(b, "vocabulary", "[]") + audioPart(b, "m4a", "audio/mp4", "aac") + "--" +
                                 b + "--\r\n");
}

TEST_F(ServerRequestsTest, UnreadableAudioOrUnwritableJsonFailsBeforeSending) {
  auto client = currentClient();
  std::filesystem::create_directory(home.path() / "folder.m4a");
  for (const auto& result : {client.dictation(home.path() / "missing.m4a", std::nullopt, {}),
                             client.dictation(home.path() / "folder.m4a", std::nullopt, {})}) {
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.failure().server(), nullptr);
  }
  auto cleaned = client.cleanup("bad \xc3", std::nullopt, {});  // not UTF-8
  ASSERT_FALSE(cleaned.ok());
  EXPECT_EQ(cleaned.failure().server(), nullptr);
  EXPECT_TRUE(service.requests().empty());
}

TEST_F(ServerRequestsTest, AnswersMissingARequiredKeyFail) {
  std::tuple<const char*, const char*, std::function<bool()>> rows[] = {
      {"dictation", R"({"text":"a","raw":"a"})",
       [this] { return currentClient().dictation(audioFile("x.m4a", "x"), std::nullopt, {}).ok(); }},
      {"dictation", R"({"text":"a","raw":"a","words":1.5})",
       [this] { return currentClient().dictation(audioFile("x.m4a", "x"), std::nullopt, {}).ok(); }},
      {"command", R"({"text":"a","instruction":"b"})",
       [] { return currentClient().command("s", "i", std::nullopt, std::nullopt, {}).ok(); }},
      {"auth/start", R"({"request":"R"})", [] { return currentClient().startSignIn("a@b").ok(); }},
      {"notes/summary", R"({"title":"T"})",
       [] { return currentClient().noteSummary(Json::object(), {}).ok(); }},
      {"cleanup", R"({})", [] { return currentClient().cleanup("t", std::nullopt, {}).ok(); }},
  };
  for (const auto& [path, answer, call] : rows) {
    service.script(path, Reply::json(200, answer));
    EXPECT_FALSE(call()) << path << " " << answer;
  }
}

TEST_F(ServerRequestsTest, NoteRequestsSendTheirBodies) {
  service.script("notes/summary", Reply::json(200, R"({"title":"Plan","summary":"We met."})"));
  service.script("notes/ask", Reply::json(200, R"({"answer":"Yes."})"));
  service.script("notes/ask-all", Reply::json(200, R"({"answer":"Twice."})"));
  Json material = {{"my_notes", "n"}, {"transcript", "t"}};
  auto client = currentClient();

  auto summary = client.noteSummary(material, {"Vuro"});
  ASSERT_TRUE(summary.ok());
  EXPECT_EQ(summary->title, "Plan");
  EXPECT_EQ(summary->summary, "We met.");
  EXPECT_EQ(client.noteAnswer("Did we agree?", material, 3600, false, {}).value(), "Yes.");
  EXPECT_EQ(client.noteAnswer("ignored", material, -5, true, {}).value(), "Yes.");
  Json one = {{"title", "A"}}, two = {{"title", "B"}};
  EXPECT_EQ(client.notesAnswer("How often?", {one, two}, {}).value(), "Twice.");

  EXPECT_EQ(*service.requests("notes/summary").at(0).json(), (Json{{"note", material}, {"vocabulary", {"Vuro"}}}));
  auto asks = service.requests("notes/ask");
  EXPECT_EQ(*asks.at(0).json(), (Json{{"question", "Did we agree?"},
                                      {"note", material},
                                      {"elapsed_seconds", 3600},
                                      {"missed", false},
                                      {"vocabulary", Json::array()}}));
  EXPECT_EQ(*asks.at(1).json(),
            (Json{{"note", material}, {"elapsed_seconds", -5}, {"missed", true}, {"vocabulary", Json::array()}}));
  EXPECT_EQ(asks.at(1).body.find("question"), std::string::npos);
  EXPECT_EQ(service.requests("notes/ask-all").at(0).body,
            R"({"notes":[{"title":"A"},{"title":"B"}],"question":"How often?","vocabulary":[]})");
}

TEST(ServerRequestShapes, MethodPathAndTimeOutOfEveryRequest) {
  TempHome home;
  auto transport = std::make_shared<ScriptedTransport>();
  ServerClient client{"https://svc.example/api/v1", "tok", transport, {}};
  auto audio = home.path() / "a.m4a";
  ASSERT_TRUE(files::writeAtomically(audio, "x").ok());
  (void)client.account();
  (void)client.startSignIn("a@b");
  (void)client.poll("R");
  (void)client.signOut();
  (void)client.cleanup("t", std::nullopt, {});
  (void)client.dictation(audio, std::nullopt, {});
  (void)client.command("s", "i", std::nullopt, std::nullopt, {});
  (void)client.noteSummary(Json::object(), {});
  (void)client.noteAnswer("q", Json::object(), 0, false, {});
  (void)client.notesAnswer("q", {}, {});

  std::tuple<std::string, std::string, long long> expected[] = {
      {"GET", "account", 30'000},        {"POST", "auth/start", 30'000},  {"POST", "auth/poll", 30'000},
      {"POST", "auth/sign-out", 30'000}, {"POST", "cleanup", 30'000},     {"POST", "dictation", 60'000},
      {"POST", "command", 60'000},       {"POST", "notes/summary", 120'000}, {"POST", "notes/ask", 120'000},
      {"POST", "notes/ask-all", 120'000}};
  auto sent = transport->sent();
  ASSERT_EQ(sent.size(), std::size(expected));
  for (std::size_t i = 0; i < sent.size(); ++i) {
    const auto& [method, path, ms] = expected[i];
    EXPECT_EQ(sent[i].method, method) << path;
    EXPECT_EQ(sent[i].url, "https://svc.example/api/v1/" + path);
    EXPECT_EQ(sent[i].timeout.count(), ms) << path;
  }
}

TEST(ServerRequestShapes, TokenTravelsOverPlainHttpOnlyToThisMachine) {
  std::pair<const char*, bool> rows[] = {
      {"https://svc.example/api/v1", true},   {"http://127.0.0.1:9/api/v1", true},
      {"http://127.8.9.10/api/v1", true},     {"http://[::1]:9/api/v1", true},
      {"http://localhost:9/api/v1", true},    {"http://LocalHost/api/v1", true},
      {"http://svc.example/api/v1", false},   {"http://127.0.0.1.example.com/api/v1", false},
      {"http://10.0.0.1/api/v1", false},      {"HTTP://svc.example/api/v1", false},
  };
  for (const auto& [base, sends] : rows) {
    auto transport = std::make_shared<ScriptedTransport>();
    transport->answer = R"({"email":"a@b"})";
    auto result = ServerClient{base, "secret", transport, {}}.account();
    EXPECT_EQ(transport->sent().size(), sends ? 1u : 0u) << base;
    EXPECT_EQ(result.ok(), sends) << base;
    if (!sends) {
      EXPECT_EQ(result.failure().server(), nullptr);
      EXPECT_NE(result.failure().description().find("https"), std::string::npos);
    }
    // Without a token there is nothing to protect.
    EXPECT_TRUE((ServerClient{base, std::nullopt, transport, ServerClient::Device{}}.account().ok())) << base;
  }
}

}  // namespace
}  // namespace vuro::testing
