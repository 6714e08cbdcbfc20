#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/Account.h"
#include "core/Published.h"
#include "core/ServerClient.h"
#include "core/async/Executor.h"
#include "core/async/Generation.h"
#include "core/async/Task.h"
#include "core/async/TaskScope.h"
#include "core/async/WorkerPool.h"

namespace vuro {

// The signed-in account and the e-mail-link sign-in. Main thread only; requests run on the
// worker pool with a client made afresh for each. Signed in means `email` is present.
class AccountStore {
 public:
  struct SignIn {
    enum class State { idle, sending, waiting, failed };
    State state = State::idle;
    std::string text;  // waiting: the address; failed: the message

    static SignIn idle() { return {}; }
    static SignIn sending() { return {State::sending, {}}; }
    static SignIn waiting(std::string email) { return {State::waiting, std::move(email)}; }
    static SignIn failed(std::string message) { return {State::failed, std::move(message)}; }
    bool operator==(const SignIn&) const = default;
  };
  using ClientFactory = std::function<ServerClient()>;

  // Signed out until load(); makes no request.
  AccountStore(Executor& executor, WorkerPool& workers, ClientFactory clients);
  ~AccountStore();
  AccountStore(const AccountStore&) = delete;
  AccountStore& operator=(const AccountStore&) = delete;

  // The store of the program's Services.
  static AccountStore& shared();

  // Reads the e-mail of account.json (none when missing or invalid); makes no request.
  void load();

  const std::optional<Account>& account() const { return m_account.get(); }
  const SignIn& signIn() const { return m_signIn.get(); }
  const std::optional<std::string>& email() const { return m_email.get(); }
  bool signedIn() const { return email().has_value(); }
  // Each calls the slot at once with the current value, then on every change.
  Subscription subscribeAccount(std::function<void(const std::optional<Account>&)> slot);
  Subscription subscribeSignIn(std::function<void(const SignIn&)> slot);
  Subscription subscribeEmail(std::function<void(const std::optional<std::string>&)> slot);

  // Reads the account record; "signed_out" signs out locally. Never fails toward the caller.
  Task<void> refresh();
  // Returns at once; the attempt runs on until it succeeds, fails or is cancelled.
  void startSignIn(std::string typed);
  void cancelSignIn();
  // Tells the service, then signs out locally whatever it answered.
  Task<void> signOut();

  // The wait between polls: the service's value, at least 1 s and at most 60 s.
  static Duration pollInterval(double pollEvery);

 private:
  Task<void> runSignIn(std::string email, Generation::Token attempt);
  // Ends the running attempt without waiting for it; nothing it does afterwards is seen.
  void retireAttempt();
  // Clears the local sign-in unless account.json now holds a newer token than `sentWith`.
  void signOutLocally(const std::optional<std::string>& sentWith);
  void removeAccount();

  Executor& m_executor;
  WorkerPool& m_workers;
  ClientFactory m_clients;
  Published<std::optional<Account>> m_account;
  Published<SignIn> m_signIn;
  Published<std::optional<std::string>> m_email;
  Generation m_generation;
  std::unique_ptr<TaskScope> m_attempt;  // last: its frames use `this`
};

}  // namespace vuro
