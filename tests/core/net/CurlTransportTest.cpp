#include "core/CurlTransport.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/Files.h"
#include "tests/core/net/ServiceFixture.h"
#include "tests/support/StandInTlsServer.h"

namespace vuro::testing {
namespace {

using namespace std::chrono_literals;

class CurlTransportTest : public ::testing::Test {
 protected:
  Result<HttpResponse> get(std::string path, std::chrono::milliseconds timeout, std::stop_token stop = {}) {
    HttpRequest request{"GET", service.baseURL() + "/" + path, {}, std::nullopt, timeout};
    return CurlTransport().send(request, std::move(stop));
  }
  static bool offline(const Result<HttpResponse>& r) {
    return !r.ok() && r.failure().server() && r.failure().server()->kind == ServerError::Case::offline;
  }

  StandInService service;
};

TEST_F(CurlTransportTest, SendsTheHeadersInOrderAndTheBodyAsGiven) {
  service.script("echo", Reply::json(201, "made"));
  std::string body(5000, 'b');  // large enough that libcurl would otherwise ask for 100-continue
  HttpRequest request{"POST", service.baseURL() + "/echo", {{"Zed", "1"}, {"Accept", "text/x"}, {"Empty", ""}},
                      body, 5s};
  auto answer = CurlTransport().send(request, {});
  ASSERT_TRUE(answer.ok()) << answer.failure().description();
  EXPECT_EQ(answer->status, 201);
  EXPECT_EQ(answer->body, "made");
  auto seen = service.requests("echo").at(0);
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.chosenHeaders(), (Headers{{"Zed", "1"}, {"Accept", "text/x"}, {"Empty", ""}}));
  EXPECT_EQ(seen.body, body);
}

TEST_F(CurlTransportTest, HeadersThatWouldSplitTheRequestAreRefused) {
  service.script("echo", Reply::json(200, "{}"));
  for (auto header : Headers{{"Authorization", "Bearer t\r\nX-Injected: 1"},
                             {"Authorization", "Bearer t\nX"},
                             {"Bad\r\nName", "v"},
                             {"Name:x", "v"}}) {
    HttpRequest request{"GET", service.baseURL() + "/echo", {header}, std::nullopt, 5s};
    auto result = CurlTransport().send(request, {});
    ASSERT_FALSE(result.ok()) << header.first;
    EXPECT_EQ(result.failure().server(), nullptr);
  }
  EXPECT_TRUE(service.requests().empty());
}

TEST_F(CurlTransportTest, TimeOutIsTheLongestSilenceNotTheWholeTransfer) {
  Reply steady = Reply::json(200, std::string(800, 's'));
  steady.pieces = 8;
  steady.gap = 100ms;  // 0.8 s in all, never more than 0.1 s quiet
  service.script("steady", steady);
  Reply stalled = Reply::json(200, std::string(800, 's'));
  stalled.stall = true;
  service.script("stalled", stalled);
  Reply late = Reply::json(200, "{}");
  late.delay = 5s;
  service.script("late", late);

  auto ok = get("steady", 400ms);
  ASSERT_TRUE(ok.ok()) << ok.failure().description();
  EXPECT_EQ(ok->body.size(), 800u);
  EXPECT_TRUE(offline(get("stalled", 300ms)));
  EXPECT_TRUE(offline(get("late", 300ms)));
}

TEST_F(CurlTransportTest, StoppingEndsAStalledTransferAtOnce) {
  Reply stalled = Reply::json(200, std::string(100, 's'));
  stalled.stall = true;
  service.script("stalled", stalled);
  std::stop_source source;
  std::thread canceller([&] {
    if (service.waitForRequests("stalled", 1)) source.request_stop();
  });
  auto started = std::chrono::steady_clock::now();
  auto result = get("stalled", 30s, source.get_token());
  canceller.join();
  EXPECT_TRUE(offline(result));
  // Well inside the 30 s time-out: the stop, not the time-out, ended it.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);

  std::stop_source already;
  already.request_stop();
  EXPECT_TRUE(offline(get("stalled", 30s, already.get_token())));
  EXPECT_EQ(service.requests("stalled").size(), 1u);
}

TEST_F(CurlTransportTest, OversizedAnswersFailWithoutFillingMemory) {
  Reply big = Reply::json(200, std::string(HttpTransport::maxAnswerBytes + 1, 'x'));
  service.script("declared", big);
  big.closeDelimited = true;
  service.script("streamed", big);
  for (const char* path : {"declared", "streamed"}) {
    auto result = get(path, 10s);
    ASSERT_FALSE(result.ok()) << path;
    EXPECT_EQ(result.failure().server(), nullptr) << path;
    EXPECT_NE(result.failure().description().find("larger"), std::string::npos) << path;
  }
}

TEST_F(CurlTransportTest, NoAnswerCasesAreOffline) {
  HttpRequest closed{"GET", StandInService::closedBaseURL() + "/account", {}, std::nullopt, 5s};
  EXPECT_TRUE(offline(CurlTransport().send(closed, {})));
  HttpRequest other{"GET", "ftp://127.0.0.1:" + std::to_string(service.port()) + "/account", {}, std::nullopt, 5s};
  EXPECT_TRUE(offline(CurlTransport().send(other, {})));
  EXPECT_TRUE(service.requests().empty());
}

TEST(CurlTransportTls, AnUntrustedCertificateIsRefusedTheSameServerTrustedIsReached) {
  TempHome home;
  StandInTlsServer server;
  HttpRequest request{"GET", server.baseURL() + "/account", {}, std::nullopt, 5s};
  auto result = CurlTransport().send(request, {});
  ASSERT_FALSE(result.ok());
  ASSERT_NE(result.failure().server(), nullptr);
  EXPECT_EQ(result.failure().server()->kind, ServerError::Case::offline);
  EXPECT_EQ(server.requestCount(), 0);
  // The control: trusting its certificate, the same request gets through, so the refusal
  // above was the verification and not a broken handshake.
  auto trusted = home.path() / "stand-in.pem";
  ASSERT_TRUE(files::writeAtomically(trusted, server.certificatePem()).ok());
  auto reached = CurlTransport(trusted).send(request, {});
  ASSERT_TRUE(reached.ok()) << reached.failure().description();
  EXPECT_EQ(reached->status, 200);
  EXPECT_EQ(server.requestCount(), 1);
}

}  // namespace
}  // namespace vuro::testing
