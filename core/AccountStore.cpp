#include "core/AccountStore.h"

#include <algorithm>
#include <cmath>

#include "core/AccountFile.h"
#include "core/Log.h"
#include "core/Services.h"
#include "core/Unicode.h"
#include "core/async/Current.h"
#include "core/async/OnWorker.h"
#include "core/async/SleepFor.h"

namespace vuro {
namespace {

// What a worker brings back: the answer and the token the request went out with.
template <class T>
struct Sent {
  std::optional<std::string> token;
  Result<T> result;
};

std::optional<std::string> fileToken() {
  auto file = AccountFile::read();
  if (!file) return std::nullopt;
  return std::move(file->token);
}

}  // namespace

AccountStore::AccountStore(Executor& executor, WorkerPool& workers, ClientFactory clients)
    : m_executor(executor), m_workers(workers), m_clients(std::move(clients)) {}

AccountStore::~AccountStore() = default;

AccountStore& AccountStore::shared() { return Services::shared().account(); }

void AccountStore::load() {
  auto file = AccountFile::read();
  m_email.set(file ? std::optional<std::string>(std::move(file->email)) : std::nullopt);
}

Subscription AccountStore::subscribeAccount(std::function<void(const std::optional<Account>&)> slot) {
  return m_account.subscribe(std::move(slot));
}
Subscription AccountStore::subscribeSignIn(std::function<void(const SignIn&)> slot) {
  return m_signIn.subscribe(std::move(slot));
}
Subscription AccountStore::subscribeEmail(std::function<void(const std::optional<std::string>&)> slot) {
  return m_email.subscribe(std::move(slot));
}

Duration AccountStore::pollInterval(double pollEvery) {
  // A service that asks for no pause, or for hours, must not hammer it or stall the sign-in.
  double seconds = std::isfinite(pollEvery) ? std::clamp(pollEvery, 1.0, 60.0) : 1.0;
  return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds));
}

Task<void> AccountStore::refresh() {
  if (!m_email.get()) co_return;
  auto reading = currentStopToken();
  std::stop_token stop = co_await reading;
  auto asking = onWorker(m_workers, [clients = m_clients, stop] {
    ServerClient client = clients();
    return Sent<Account>{client.token, client.account(stop)};
  });
  Sent<Account> sent = co_await asking;
  if (sent.result.ok()) {
    // An answer about an account that has since been signed out or replaced is stale.
    if (m_email.get() && fileToken() == sent.token) m_account.set(std::move(sent.result.value()));
    co_return;
  }
  const ServerError* error = sent.result.failure().server();
  if (error && error->kind == ServerError::Case::signedOut) {
    signOutLocally(sent.token);
    co_return;
  }
  Log::write("account refresh failed " + sent.result.failure().description());
}

void AccountStore::startSignIn(std::string typed) {
  std::string email = unicode::trimmed(typed);
  if (email.find('@') == std::string::npos) {
    m_signIn.set(SignIn::failed("Type your email address."));
    return;
  }
  retireAttempt();
  Generation::Token attempt = m_generation.advance();
  m_signIn.set(SignIn::sending());
  m_attempt = std::make_unique<TaskScope>(m_executor);
  m_attempt->spawn(runSignIn(std::move(email), attempt));
}

void AccountStore::cancelSignIn() {
  retireAttempt();
  m_signIn.set(SignIn::idle());
}

void AccountStore::retireAttempt() {
  m_generation.advance();
  if (!m_attempt) return;
  // Stopping ends its wait and its transfer now; the frames go once this call has unwound,
  // since it may come from an observer called inside the attempt itself.
  m_attempt->requestStop();
  m_executor.post([retired = std::move(m_attempt)] {});
}

Task<void> AccountStore::runSignIn(std::string email, Generation::Token attempt) {
  auto reading = currentStopToken();
  std::stop_token stop = co_await reading;
  auto starting = onWorker(m_workers, [clients = m_clients, email, stop] {
    return clients().startSignIn(email, stop);
  });
  auto started = co_await starting;
  if (!m_generation.isCurrent(attempt)) co_return;
  if (!started) {
    m_signIn.set(SignIn::failed(started.failure().description()));
    co_return;
  }
  m_signIn.set(SignIn::waiting(email));
  const Duration interval = pollInterval(started->pollEvery);
  const std::string request = started->request;
  for (;;) {
    if (stop.stop_requested()) co_return;
    auto pause = sleepFor(interval);
    bool elapsed = co_await pause;
    if (!m_generation.isCurrent(attempt)) co_return;
    if (!elapsed) {
      m_signIn.set(SignIn::idle());
      co_return;
    }
    auto polling = onWorker(m_workers, [clients = m_clients, request, stop] {
      return clients().poll(request, stop);
    });
    auto polled = co_await polling;
    if (!m_generation.isCurrent(attempt)) co_return;
    if (!polled) {
      m_signIn.set(SignIn::failed(polled.failure().description()));
      co_return;
    }
    if (polled->pending()) continue;

    auto& signedIn = *polled->signedIn;
    AccountFile file{signedIn.token, signedIn.account.email};
    if (auto written = file.write(); !written) {
      m_signIn.set(SignIn::failed(written.failure().description()));
      co_return;
    }
    m_email.set(signedIn.account.email);
    m_account.set(signedIn.account);
    m_signIn.set(SignIn::idle());
    Log::write("signed in");
    co_return;
  }
}

Task<void> AccountStore::signOut() {
  auto reading = currentStopToken();
  std::stop_token stop = co_await reading;
  auto telling = onWorker(m_workers, [clients = m_clients, stop] {
    (void)clients().signOut(stop);  // the local sign-out happens whatever the answer
    return true;
  });
  (void)co_await telling;
  removeAccount();
}

void AccountStore::signOutLocally(const std::optional<std::string>& sentWith) {
  // Another run of the program signed in anew while the refused token was out: that newer
  // sign-in stands, and the store follows it.
  if (auto file = AccountFile::read(); file && file->token != sentWith) {
    m_email.set(std::move(file->email));
    m_account.set(std::nullopt);
    return;
  }
  removeAccount();
}

void AccountStore::removeAccount() {
  AccountFile::remove();
  m_email.set(std::nullopt);
  m_account.set(std::nullopt);
}

}  // namespace vuro
