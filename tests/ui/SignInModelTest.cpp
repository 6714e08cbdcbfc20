#include "ui/setup/SignInModel.h"

#include <QSignalSpy>
#include <filesystem>
#include <fstream>

#include "tests/support/Async.h"
#include "tests/ui/WindowFixture.h"

namespace vuro {
namespace {

using Stage = SignInModel::Stage;

class SignInModelTest : public testing::WindowFixture {
 protected:
  std::unique_ptr<SignInModel> panel() {
    auto made = std::make_unique<SignInModel>();
    made->setWindow(&window());
    return made;
  }
  bool until(const std::function<bool()>& done) { return testing::runUntil(executor, done); }
  AccountStore& account() { return services.account(); }
};

// The whole e-mail link round against the stand-in service: the form, the spinner, the
// waiting note with the address, then signed in; sign-out returns to the form.
TEST_F(SignInModelTest, SignsInWithTheLinkAndOut) {
  service.scriptSignIn("ann@example.com", "token-1", 1, 1);
  service.script("auth/sign-out", testing::StandInService::Reply::json(200, "{}"));
  auto signIn = panel();
  EXPECT_EQ(signIn->stage(), Stage::Form);
  EXPECT_FALSE(signIn->canSend());
  signIn->setEmail("  ann@example.com\n");
  EXPECT_TRUE(signIn->canSend());
  signIn->send();
  EXPECT_EQ(signIn->stage(), Stage::Sending);
  ASSERT_TRUE(until([&] { return signIn->stage() == Stage::Waiting; }));
  EXPECT_EQ(signIn->waitingText(),
            QString("Check ann@example.com and press Sign in in the letter. Vuro notices by itself."));
  // The poll waits its second on the executor's clock.
  executor.advanceBy(std::chrono::seconds(1));
  ASSERT_TRUE(until([&] {
    executor.advanceBy(std::chrono::seconds(1));
    return signIn->stage() == Stage::SignedIn;
  }));
  EXPECT_EQ(signIn->address(), QString("ann@example.com"));
  EXPECT_TRUE(std::filesystem::exists(services.appData() / "account.json"));

  // Another panel (the other window's) shows the same step.
  auto other = panel();
  EXPECT_EQ(other->stage(), Stage::SignedIn);

  QSignalSpy busy(signIn.get(), &SignInModel::busyChanged);
  signIn->signOut();
  EXPECT_TRUE(signIn->busy());
  ASSERT_TRUE(until([&] { return !signIn->busy(); }));
  EXPECT_EQ(busy.count(), 2);
  EXPECT_EQ(signIn->stage(), Stage::Form);
  EXPECT_EQ(signIn->email(), QString("  ann@example.com\n"));  // the field keeps what was typed
  EXPECT_FALSE(std::filesystem::exists(services.appData() / "account.json"));
}

TEST_F(SignInModelTest, AnAddressWithoutAtFailsInThePanel) {
  auto signIn = panel();
  for (const char* typed : {"", "ann.example.com"}) {
    signIn->setEmail(typed);
    signIn->send();  // Return in the field asks the store also when it is empty
    EXPECT_EQ(signIn->stage(), Stage::Form);
    EXPECT_EQ(signIn->failure(), QString("Type your email address."));
  }
  signIn->setEmail(" \t ");
  EXPECT_FALSE(signIn->canSend());
}

// "Use another email" stops the polling and brings the form back with the typed text.
TEST_F(SignInModelTest, UseAnotherEmailStopsWaiting) {
  service.scriptSignIn("ann@example.com", "token-1", 1000, 1);
  auto signIn = panel();
  signIn->setEmail("ann@example.com");
  signIn->send();
  ASSERT_TRUE(until([&] { return signIn->stage() == Stage::Waiting; }));
  signIn->useAnotherEmail();
  EXPECT_EQ(signIn->stage(), Stage::Form);
  EXPECT_EQ(signIn->email(), QString("ann@example.com"));
  const auto polls = service.requests("auth/poll").size();
  executor.advanceBy(std::chrono::seconds(5));
  testing::runUntil(executor, [] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(service.requests("auth/poll").size(), polls);
}

// The signed-in case wins over a sign-in still failing or waiting.
TEST_F(SignInModelTest, SignedInWinsOverProgress) {
  auto signIn = panel();
  signIn->setEmail("nope");
  signIn->send();
  ASSERT_EQ(signIn->failure(), QString("Type your email address."));
  std::ofstream(services.appData() / "account.json")
      << R"({"token": "t", "email": "vera@example.com"})";
  account().load();
  EXPECT_EQ(signIn->stage(), Stage::SignedIn);
  EXPECT_EQ(signIn->address(), QString("vera@example.com"));
}

// A panel closed while its sign-out runs leaves nothing of its own running on the executor,
// and the sign-out still ends: the user is signed out, not left half-way.
TEST_F(SignInModelTest, ASignOutOutlivesItsPanelWhileThePanelLeavesNothing) {
  service.script("auth/sign-out", testing::StandInService::Reply::json(200, "{}"));
  (void)window();
  executor.runUntilIdle();
  const auto before = executor.pending();
  for (int i = 0; i < 10; ++i) {
    auto signIn = panel();
    signIn->signOut();  // signed out already: nothing to do
  }
  executor.runUntilIdle();
  EXPECT_EQ(executor.pending(), before);

  std::ofstream(services.appData() / "account.json") << R"({"token": "t", "email": "vera@example.com"})";
  account().load();
  {
    auto signIn = panel();
    signIn->signOut();
    EXPECT_TRUE(signIn->busy());
  }
  ASSERT_TRUE(until([&] { return !account().email(); }));
  EXPECT_FALSE(std::filesystem::exists(services.appData() / "account.json"));
  EXPECT_EQ(service.requests("auth/sign-out").size(), 1u);
}

}  // namespace
}  // namespace vuro
