#include "core/ServerClient.h"

#include <gtest/gtest.h>

#include "core/Config.h"
#include "core/Files.h"
#include "tests/core/net/ServiceFixture.h"

namespace vuro::testing {
namespace {

using Case = ServerError::Case;

class ServerClientTest : public ServiceFixture {};

TEST_F(ServerClientTest, HeadersComeInOrderAndAuthorizationOnlyWithAToken) {
  service.script("account", Reply::json(200, R"({"email":"ann@example.com"})"));
  service.script("auth/sign-out", Reply::json(200, ""));

  ASSERT_TRUE(currentClient().account().ok());
  signIn("tok-1");
  ASSERT_TRUE(currentClient().account().ok());
  ASSERT_TRUE(currentClient().signOut().ok());

  auto gets = service.requests("account");
  ASSERT_EQ(gets.size(), 2u);
  EXPECT_EQ(gets[0].method, "GET");
  EXPECT_EQ(gets[0].target, "/api/v1/account");
  EXPECT_EQ(gets[0].chosenHeaders(), (Headers{{"Accept", "application/json"}, {"X-Vuro-Version", "0.4.0"}}));
  EXPECT_EQ(gets[0].body, "");
  EXPECT_EQ(gets[1].chosenHeaders(), (Headers{{"Accept", "application/json"},
                                             {"X-Vuro-Version", "0.4.0"},
                                             {"Authorization", "Bearer tok-1"}}));

  auto post = service.requests("auth/sign-out").at(0);
  EXPECT_EQ(post.method, "POST");
  EXPECT_EQ(post.chosenHeaders(), (Headers{{"Accept", "application/json"},
                                          {"X-Vuro-Version", "0.4.0"},
                                          {"Authorization", "Bearer tok-1"},
                                          {"Content-Type", "application/json"}}));
  EXPECT_EQ(post.body, "{}");
  EXPECT_EQ(post.header("Content-Length"), "2");
}

struct ErrorCase {
  const char* name;
  int status;
  std::string body;
  Case kind;
  std::string message;
  std::optional<std::string> raw;
};

class ServerErrorMapping : public ServerClientTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ServerErrorMapping, ReachesTheCallerThroughARealAnswer) {
  const ErrorCase& c = GetParam();
  Reply reply = Reply::json(c.status, c.body);
  if (c.body.starts_with("<")) reply.contentType = "text/html";
  service.script("account", reply);

  auto result = currentClient().account();
  const ServerError* error = serverError(result);
  ASSERT_NE(error, nullptr) << (result.ok() ? "succeeded" : result.failure().description());
  EXPECT_EQ(*error, (ServerError{c.kind, c.message, c.raw}));
  EXPECT_EQ(ServerClient::error(c.status, c.body), *error);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ServerErrorMapping,
    ::testing::Values(
        ErrorCase{"upstream_keeps_raw", 502, R"({"error":"upstream","message":"Busy","raw":"as heard"})",
                  Case::upstream, "Busy", "as heard"},
        ErrorCase{"upstream_without_raw", 502, R"({"error":"upstream","message":"Busy","raw":null})",
                  Case::upstream, "Busy", std::nullopt},
        ErrorCase{"expired_drops_raw", 403, R"({"error":"expired","message":"Old","raw":"x"})", Case::expired,
                  "Old", std::nullopt},
        ErrorCase{"signed_out_alone", 401, R"({"error":"signed_out"})", Case::signedOut,
                  "The Vuro server answered 401.", std::nullopt},
        ErrorCase{"upgrade", 426, R"({"error":"upgrade_required","message":"Update Vuro"})",
                  Case::upgradeRequired, "Update Vuro", std::nullopt},
        ErrorCase{"html_page", 502, "<html><body>Bad gateway</body></html>", Case::other,
                  "The Vuro server answered 502.", std::nullopt},
        ErrorCase{"code_in_capitals", 401, R"({"error":"SIGNED_OUT","message":"No"})", Case::other, "No",
                  std::nullopt},
        ErrorCase{"status_never_picks", 401, R"({"message":"Who?"})", Case::other, "Who?", std::nullopt},
        ErrorCase{"wrong_type_spoils_all", 401, R"({"error":"signed_out","message":5})", Case::other,
                  "The Vuro server answered 401.", std::nullopt},
        ErrorCase{"not_an_object", 500, R"(["error"])", Case::other, "The Vuro server answered 500.",
                  std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ServerErrorStatus, NonHttpAnswerNamesStatusZero) {
  EXPECT_EQ(ServerClient::error(0, ""), (ServerError{Case::other, "The Vuro server answered 0.", std::nullopt}));
}

TEST_F(ServerClientTest, AnswersThatDoNotDecodeFailWithAClearReason) {
  struct Row {
    const char* body;
    const char* names;
  } rows[] = {
      {"", "email"},  // an empty 2xx body is read as {}
      {R"({"mail":"a@b"})", "email"},
      {R"({"email":7})", "email"},
      {R"({"email":null})", "email"},
      {"not json", "JSON"},
  };
  for (const auto& row : rows) {
    service.script("account", Reply::json(200, row.body));
    auto result = currentClient().account();
    ASSERT_FALSE(result.ok()) << row.body;
    EXPECT_EQ(result.failure().server(), nullptr) << row.body;
    EXPECT_NE(result.failure().description().find(row.names), std::string::npos)
        << row.body << ": " << result.failure().description();
  }
}

TEST_F(ServerClientTest, EmptySuccessBodiesDecodeAsAnEmptyObject) {
  service.script("auth/sign-out", Reply::json(204, ""));
  service.script("auth/poll", Reply::json(200, ""));
  EXPECT_TRUE(currentClient().signOut().ok());
  auto poll = currentClient().poll("R1");
  ASSERT_TRUE(poll.ok());
  EXPECT_TRUE(poll->pending());
}

TEST_F(ServerClientTest, ClosedPortIsOffline) {
  Config config;
  config.serverURL = StandInService::closedBaseURL();
  ASSERT_TRUE(config.write().ok());
  auto result = currentClient().account();
  ASSERT_NE(serverError(result), nullptr);
  EXPECT_EQ(serverError(result)->kind, Case::offline);
  EXPECT_EQ(result.failure().description(), "Vuro could not reach its server. Check the internet connection.");
}

TEST(ServerClientKeys, SnakeCaseKeysMapToFieldNames) {
  std::pair<const char*, const char*> rows[] = {
      {"poll_every", "pollEvery"},     {"pollEvery", "pollEvery"},     {"text", "text"},
      {"elapsed_seconds_x", "elapsedSecondsX"}, {"text_BEFORE", "textBefore"},
      {"_private_key", "_privateKey"}, {"trailing_key_", "trailingKey_"}, {"__", "__"},
      {"a__b", "aB"},                  {"POLL_every", "POLLEvery"},    {"", ""},
  };
  for (const auto& [key, field] : rows) EXPECT_EQ(ServerClient::fieldName(key), field) << key;
}

TEST_F(ServerClientTest, NestedAnswerKeysAreMappedToo) {
  service.script("auth/start", Reply::json(200, R"({"request":"R9","poll_every":2.5,"extra_key":{"deep_key":1}})"));
  auto started = currentClient().startSignIn("ann@example.com");
  ASSERT_TRUE(started.ok()) << started.failure().description();
  EXPECT_EQ(started->request, "R9");
  EXPECT_EQ(started->pollEvery, 2.5);
}

TEST(ServerClientURL, PathIsAppendedAsFurtherComponents) {
  std::tuple<const char*, const char*, const char*> rows[] = {
      {"https://h.example/api/v1", "auth/start", "https://h.example/api/v1/auth/start"},
      {"https://h.example/api/v1/", "auth/start", "https://h.example/api/v1/auth/start"},
      {"https://h.example", "account", "https://h.example/account"},
      {"http://127.0.0.1:8080/api/v1?x=1", "notes/ask", "http://127.0.0.1:8080/api/v1/notes/ask?x=1"},
  };
  for (const auto& [base, path, url] : rows) EXPECT_EQ(ServerClient::requestURL(base, path), url) << base;
  EXPECT_EQ(ServerClient::requestURL("", "account"), std::nullopt);
  EXPECT_EQ(ServerClient::requestURL("no scheme/api", "account"), std::nullopt);
}

TEST_F(ServerClientTest, CurrentFallsBackToDefaultsSilently) {
  struct Row {
    const char* file;
    std::string baseURL;
  } rows[] = {
      {R"({"serverURL":""})", Config::defaultServerURL()},
      {R"({"serverURL":"not a url"})", Config::defaultServerURL()},
      {R"({"serverURL":5})", Config::defaultServerURL()},
      {"[1,2", Config::defaultServerURL()},
      {R"({"serverURL":"https://other.example/api/v2"})", "https://other.example/api/v2"},
  };
  for (const auto& row : rows) {
    ASSERT_TRUE(files::writeAtomically(Config::file(), row.file).ok());
    EXPECT_EQ(currentClient().baseURL, row.baseURL) << row.file;
  }
  std::filesystem::remove(Config::file());
  EXPECT_EQ(currentClient().baseURL, Config::defaultServerURL());
  EXPECT_TRUE(std::filesystem::exists(Config::file()));  // the missing file was written with the defaults
}

TEST_F(ServerClientTest, TokenComesFromAValidAccountFileOnly) {
  struct Row {
    const char* file;
    std::optional<std::string> token;
  } rows[] = {
      {R"({"token":"t1","email":"a@b"})", "t1"},
      {R"({"token":"t2","email":"a@b","plan":"pro"})", "t2"},
      {R"({"token":"t3"})", std::nullopt},
      {R"({"token":3,"email":"a@b"})", std::nullopt},
      {"token", std::nullopt},
  };
  ASSERT_TRUE(files::createFolders(Config::directory(), std::filesystem::perms::owner_all).ok());
  for (const auto& row : rows) {
    ASSERT_TRUE(files::writeAtomically(AccountFile::file(), row.file).ok());
    EXPECT_EQ(currentClient().token, row.token) << row.file;
  }
  AccountFile::remove();
  EXPECT_EQ(currentClient().token, std::nullopt);
}

TEST_F(ServerClientTest, RedirectsAreNotFollowed) {
  Reply moved = Reply::json(302, "");
  moved.headers = {{"Location", service.baseURL() + "/elsewhere"}};
  service.script("account", moved);
  service.script("elsewhere", Reply::json(200, R"({"email":"eve@example.com"})"));
  signIn("tok-1");
  auto result = currentClient().account();
  ASSERT_NE(serverError(result), nullptr);
  EXPECT_EQ(*serverError(result), (ServerError{Case::other, "The Vuro server answered 302.", std::nullopt}));
  EXPECT_TRUE(service.requests("elsewhere").empty());
}

TEST(ServerClientIdentity, DeviceIdDigestsAFixedPrefixAndTheMachineId) {
  // Pinned: identifiers already sent to the service must never change.
  EXPECT_EQ(ServerClient::deviceIDFor("unknown"), "33e67305ae5791ab6c2d4ef62783db96a7d34295472c07af4aa39d174f80c4dc");
  EXPECT_EQ(ServerClient::deviceIDFor("3D1219C7-C4C5-404A-AA1F-6D2A48ADFDA4"),
            "efb2a499b0ed9a4efc74b7ee1f853eb404da5f8a56102cd4a64dc73c8c3b0e10");
}

}  // namespace
}  // namespace vuro::testing
