#include "core/AccountStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/Config.h"
#include "core/CurlTransport.h"
#include "core/Files.h"
#include "core/Log.h"
#include "core/Paths.h"
#include "core/async/ManualExecutor.h"
#include "core/async/TaskScope.h"
#include "tests/core/net/ServiceFixture.h"
#include "tests/support/Async.h"

namespace vuro::testing {
namespace {

using namespace std::chrono_literals;
using SignIn = AccountStore::SignIn;

// libcurl underneath, with a hook before each request; it can also let a transfer finish
// although the caller gave up, as an answer already on its way.
class ProbeTransport final : public HttpTransport {
 public:
  Result<HttpResponse> send(const HttpRequest& request, std::stop_token stop) override {
    if (beforeSend) beforeSend();
    return CurlTransport().send(request, ignoreStop ? std::stop_token{} : stop);
  }
  std::function<void()> beforeSend;
  std::atomic<bool> ignoreStop{false};
};

// The manual executor, counting what other threads post into it: one post per finished
// worker job, made once its result is in place.
class WatchedExecutor final : public Executor {
 public:
  void post(Closure fn) override {
    bool fromWorker = std::this_thread::get_id() != m_owner;
    manual.post(std::move(fn));
    if (fromWorker) ++jobsDone;
  }
  TimerHandle postAfter(Duration delay, Closure fn) override { return manual.postAfter(delay, std::move(fn)); }
  TimePoint now() const override { return manual.now(); }

  ManualExecutor manual;
  std::atomic<int> jobsDone{0};

 private:
  std::thread::id m_owner = std::this_thread::get_id();
};

class AccountStoreTest : public ::testing::Test {
 protected:
  AccountStoreTest() {
    service.useAsServer();
    std::filesystem::create_directories(paths::logFolder());
  }

  AccountStore& makeStore() {
    m_store = std::make_unique<AccountStore>(watched, workers, [probe = probe] {
      ServerClient client = currentClient();
      client.transport = probe;
      return client;
    });
    m_store->load();
    m_subscription = m_store->subscribeSignIn([this](const SignIn& s) { states.push_back(s); });
    return *m_store;
  }

  // Runs the executor until `done`, giving worker threads the time to post their results.
  bool runUntil(const std::function<bool()>& done) {
    if (!testing::runUntil(executor, done)) return false;
    executor.runUntilIdle();
    return true;
  }
  // Waits for the n-th worker job to report back and runs what follows on the main thread.
  bool jobsDone(int n) {
    return runUntil([&] { return watched.jobsDone >= n; });
  }
  void spawn(Task<void> task) { scope.spawn(std::move(task)); }

  static std::string logText() {
    Log::flush();
    auto text = files::readAll(Log::file());
    return text ? *text : "";
  }

  WatchedExecutor watched;
  ManualExecutor& executor = watched.manual;
  TempHome home;
  StandInService service;
  std::shared_ptr<ProbeTransport> probe = std::make_shared<ProbeTransport>();
  WorkerPool workers{2};
  std::vector<SignIn> states;
  TaskScope scope{watched};

 private:
  std::unique_ptr<AccountStore> m_store;
  Subscription m_subscription;
};

TEST_F(AccountStoreTest, StartsFromTheAccountFileWithoutARequest) {
  EXPECT_EQ(makeStore().email(), std::nullopt);
  writeAccount("tok", "ann@example.com");
  auto& store = makeStore();
  EXPECT_EQ(store.email(), "ann@example.com");
  EXPECT_EQ(store.account(), std::nullopt);
  EXPECT_EQ(store.signIn(), SignIn::idle());
  ASSERT_TRUE(files::writeAtomically(AccountFile::file(), R"({"email":"ann@example.com"})").ok());
  EXPECT_EQ(makeStore().email(), std::nullopt);
  executor.runUntilIdle();
  EXPECT_TRUE(service.requests().empty());
}

TEST_F(AccountStoreTest, SignsInAfterThePendingPollsAtTheServicePace) {
  service.scriptSignIn("Ann@Example.com", "tok-new", 2, 2.5);
  auto& store = makeStore();
  store.startSignIn("  ann@example.com\n");
  EXPECT_EQ(store.signIn(), SignIn::sending());
  ASSERT_TRUE(runUntil([&] { return store.signIn() == SignIn::waiting("ann@example.com"); }));
  EXPECT_EQ(service.requests("auth/start").at(0).json()->at("email"), "ann@example.com");

  for (std::size_t poll = 1; poll <= 3; ++poll) {
    executor.advanceBy(2500ms - 1ns);
    EXPECT_EQ(service.requests("auth/poll").size(), poll - 1) << "polled early";
    executor.advanceBy(1ns);
    ASSERT_TRUE(jobsDone(static_cast<int>(poll) + 1));
  }
  ASSERT_TRUE(runUntil([&] { return store.signIn() == SignIn::idle(); }));
  EXPECT_EQ(store.email(), "Ann@Example.com");
  EXPECT_EQ(store.account(), Account{"Ann@Example.com"});
  EXPECT_EQ(AccountFile::read(), (AccountFile{"tok-new", "Ann@Example.com"}));
  EXPECT_EQ(states, (std::vector<SignIn>{SignIn::idle(), SignIn::sending(), SignIn::waiting("ann@example.com"),
                                         SignIn::idle()}));
  EXPECT_NE(logText().find("signed in"), std::string::npos);
  executor.advanceBy(1h);
  EXPECT_EQ(service.requests("auth/poll").size(), 3u);
}

TEST_F(AccountStoreTest, AnAddressWithoutAtIsRefusedWithoutARequest) {
  service.scriptSignIn("a@b", "tok", 5);
  auto& store = makeStore();
  store.startSignIn("ann.example.com");
  EXPECT_EQ(store.signIn(), SignIn::failed("Type your email address."));
  store.startSignIn("@");
  ASSERT_TRUE(runUntil([&] { return store.signIn() == SignIn::waiting("@"); }));
  store.startSignIn(" \n");  // a running attempt goes on
  EXPECT_EQ(store.signIn(), SignIn::failed("Type your email address."));
  executor.advanceBy(1s);
  ASSERT_TRUE(jobsDone(2));
  EXPECT_EQ(service.requests("auth/start").size(), 1u);
}

TEST_F(AccountStoreTest, PollIntervalIsBoundedBothWays) {
  std::pair<double, Duration> rows[] = {
      {0.25, 1s},   {2.5, 2500ms}, {0, 1s},     {-3, 1s},
      {1e9, 60s},   {60, 60s},     {std::nan(""), 1s}, {INFINITY, 1s},
  };
  for (const auto& [every, wait] : rows) EXPECT_EQ(AccountStore::pollInterval(every), wait) << every;

  service.script("auth/start", Reply::json(200, R"({"request":"R1","poll_every":3600})"));
  service.script("auth/poll", Reply::json(200, "{}"));
  auto& store = makeStore();
  store.startSignIn("a@b");
  ASSERT_TRUE(jobsDone(1));
  executor.advanceBy(60s);
  ASSERT_TRUE(jobsDone(2));
}

TEST_F(AccountStoreTest, FailuresEndTheAttemptWithTheirText) {
  struct Row {
    const char* name;
    Reply start;
    Reply poll;
    std::string shown;
  } rows[] = {
      {"start refused", Reply::error(400, "bad_email", "That address cannot get mail."), Reply::json(200, "{}"),
       "That address cannot get mail."},
      {"poll expired", Reply::json(200, R"({"request":"R","poll_every":1})"),
       Reply::error(410, "expired", "The link has expired."), "The link has expired."},
      {"start undecodable", Reply::json(200, R"({"request":"R"})"), Reply::json(200, "{}"), "pollEvery"},
  };
  for (const auto& row : rows) {
    service.script("auth/start", row.start);
    service.script("auth/poll", row.poll);
    auto& store = makeStore();
    int before = watched.jobsDone;
    store.startSignIn("a@b");
    ASSERT_TRUE(jobsDone(before + 1)) << row.name;
    executor.advanceBy(1s);
    ASSERT_TRUE(runUntil([&] { return store.signIn().state == SignIn::State::failed; })) << row.name;
    EXPECT_NE(store.signIn().text.find(row.shown), std::string::npos) << row.name << ": " << store.signIn().text;
    EXPECT_EQ(store.email(), std::nullopt) << row.name;
  }
}

TEST_F(AccountStoreTest, AFailedFileWriteKeepsTheEarlierAccount) {
  writeAccount("tok-old", "old@example.com");
  service.scriptSignIn("new@example.com", "tok-new", 0);
  auto& store = makeStore();
  // A folder where the file goes makes the write fail.
  AccountFile::remove();
  std::filesystem::create_directory(AccountFile::file());
  store.startSignIn("new@example.com");
  ASSERT_TRUE(jobsDone(1));
  executor.advanceBy(1s);
  ASSERT_TRUE(runUntil([&] { return store.signIn().state == SignIn::State::failed; }));
  EXPECT_EQ(store.email(), "old@example.com");
  EXPECT_EQ(store.account(), std::nullopt);
}

TEST_F(AccountStoreTest, CancelDuringTheWaitStopsPolling) {
  service.scriptSignIn("a@b", "tok", 0);
  auto& store = makeStore();
  store.startSignIn("a@b");
  ASSERT_TRUE(runUntil([&] { return store.signIn() == SignIn::waiting("a@b"); }));
  store.cancelSignIn();
  EXPECT_EQ(store.signIn(), SignIn::idle());
  executor.advanceBy(1h);
  executor.runUntilIdle();
  EXPECT_TRUE(service.requests("auth/poll").empty());
  EXPECT_EQ(store.email(), std::nullopt);
  EXPECT_EQ(states.back(), SignIn::idle());
}

// A poll already on its way when the attempt is cancelled or replaced changes nothing, whether
// its transfer is cut short, its answer still arrives, or its answer was already waiting to be
// handled on the main thread.
struct InFlight {
  const char* name;
  enum { cut, arrives, queued } answer;
  bool replaced;
};
class AccountStoreInFlight : public AccountStoreTest, public ::testing::WithParamInterface<InFlight> {};

TEST_P(AccountStoreInFlight, ASupersededPollChangesNothing) {
  const InFlight& row = GetParam();
  Reply answer = Reply::json(200, R"({"token":"tok","account":{"email":"a@b"}})");
  if (row.answer != InFlight::queued) answer.delay = 300ms;
  service.script("auth/start", Reply::json(200, R"({"request":"R1","poll_every":1})"));
  service.script("auth/poll", answer);
  probe->ignoreStop = row.answer == InFlight::arrives;
  auto& store = makeStore();
  store.startSignIn("a@b");
  ASSERT_TRUE(jobsDone(1));
  executor.advanceBy(1s);
  ASSERT_TRUE(service.waitForRequests("auth/poll", 1));
  if (row.answer == InFlight::queued) {
    // The result is posted but the main thread has not run it yet.
    vuro::testing::waitUntil([&] { return watched.jobsDone >= 2; });
    ASSERT_EQ(watched.jobsDone, 2);
  }

  if (row.replaced) {
    service.script("auth/start", Reply::error(503, "", "Busy"));
    store.startSignIn("c@d");
  } else {
    store.cancelSignIn();
  }
  ASSERT_TRUE(jobsDone(row.replaced ? 3 : 2));

  EXPECT_EQ(store.signIn(), row.replaced ? SignIn::failed("Busy") : SignIn::idle());
  EXPECT_EQ(store.email(), std::nullopt);
  EXPECT_EQ(store.account(), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(AccountFile::file()));
}

INSTANTIATE_TEST_SUITE_P(Table, AccountStoreInFlight,
                         ::testing::Values(InFlight{"cancel_cut", InFlight::cut, false},
                                           InFlight{"cancel_arrives", InFlight::arrives, false},
                                           InFlight{"cancel_queued", InFlight::queued, false},
                                           InFlight{"replace_cut", InFlight::cut, true},
                                           InFlight{"replace_arrives", InFlight::arrives, true},
                                           InFlight{"replace_queued", InFlight::queued, true}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(AccountStoreTest, RefreshKeepsTheRecordAndSignsOutOnlyWhenTheServiceSaysSo) {
  auto& none = makeStore();
  spawn(none.refresh());
  executor.runUntilIdle();
  EXPECT_TRUE(service.requests().empty());  // nobody signed in: nothing to ask

  writeAccount("tok", "ann@example.com");
  auto& store = makeStore();
  service.script("account", Reply::json(200, R"({"email":"other@example.com","plan":"pro"})"));
  spawn(store.refresh());
  ASSERT_TRUE(runUntil([&] { return store.account().has_value(); }));
  EXPECT_EQ(store.account(), Account{"other@example.com"});
  EXPECT_EQ(store.email(), "ann@example.com");

  service.script("account", Reply::error(500, "", "Down for maintenance."));
  spawn(store.refresh());
  ASSERT_TRUE(jobsDone(2));
  executor.runUntilIdle();
  EXPECT_EQ(store.account(), Account{"other@example.com"});
  EXPECT_NE(logText().find("account refresh failed Down for maintenance."), std::string::npos);

  service.script("account", Reply::error(401, "signed_out", ""));
  spawn(store.refresh());
  ASSERT_TRUE(runUntil([&] { return !store.email(); }));
  EXPECT_EQ(store.account(), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(AccountFile::file()));
  EXPECT_EQ(logText().find("account refresh failed The Vuro"), std::string::npos);
  EXPECT_EQ(service.requests("account").at(0).header("Authorization"), "Bearer tok");
}

// Another run of the program signs in anew while a request with the old token is on its way:
// whatever that request brings back must not undo or overwrite the newer sign-in.
TEST_F(AccountStoreTest, AnswersForAnOlderTokenLeaveANewerSignInAlone) {
  struct Row {
    const char* name;
    Reply reply;
    const char* email;  // what the store shows afterwards
  } rows[] = {
      {"refresh refused", Reply::error(401, "signed_out", "Signed out."), "bob@example.com"},
      {"refresh answered", Reply::json(200, R"({"email":"ann@example.com"})"), "ann@example.com"},
  };
  int jobs = 0;
  for (const auto& row : rows) {
    writeAccount("tok-old", "ann@example.com");
    auto& store = makeStore();
    service.script("account", row.reply);
    probe->beforeSend = [] { writeAccount("tok-new", "bob@example.com"); };
    spawn(store.refresh());
    ASSERT_TRUE(jobsDone(++jobs)) << row.name;
    executor.runUntilIdle();
    EXPECT_EQ(service.requests().back().header("Authorization"), "Bearer tok-old") << row.name;
    EXPECT_EQ(AccountFile::read(), (AccountFile{"tok-new", "bob@example.com"})) << row.name;
    EXPECT_EQ(store.email(), row.email) << row.name;
    EXPECT_EQ(store.account(), std::nullopt) << row.name;
    probe->beforeSend = nullptr;
  }
}

// The user asked to sign out: that happens locally whatever changed meanwhile.
TEST_F(AccountStoreTest, SignOutAlwaysSignsOutLocally) {
  writeAccount("tok-old", "ann@example.com");
  auto& store = makeStore();
  service.script("auth/sign-out", Reply::json(200, "{}"));
  probe->beforeSend = [] { writeAccount("tok-new", "bob@example.com"); };
  spawn(store.signOut());
  ASSERT_TRUE(runUntil([&] { return !store.email(); }));
  probe->beforeSend = nullptr;
  EXPECT_EQ(service.requests("auth/sign-out").at(0).header("Authorization"), "Bearer tok-old");
  EXPECT_FALSE(std::filesystem::exists(AccountFile::file()));
  EXPECT_EQ(store.account(), std::nullopt);
}

TEST_F(AccountStoreTest, SignOutIsLocalEvenWithoutAConnection) {
  writeAccount("tok", "ann@example.com");
  service.script("auth/sign-out", Reply::json(200, ""));
  auto& store = makeStore();
  spawn(store.signOut());
  ASSERT_TRUE(runUntil([&] { return !store.email(); }));
  EXPECT_EQ(service.requests("auth/sign-out").at(0).header("Authorization"), "Bearer tok");
  EXPECT_FALSE(std::filesystem::exists(AccountFile::file()));

  writeAccount("tok", "ann@example.com");
  auto& offline = makeStore();
  Config config;
  config.serverURL = StandInService::closedBaseURL();
  ASSERT_TRUE(config.write().ok());
  spawn(offline.signOut());
  ASSERT_TRUE(runUntil([&] { return !offline.email(); }));
  EXPECT_EQ(offline.account(), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(AccountFile::file()));
}

}  // namespace
}  // namespace vuro::testing
