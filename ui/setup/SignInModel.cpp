#include "ui/setup/SignInModel.h"

#include "core/Services.h"
#include "ui/kit/WindowContext.h"
#include "ui/model/MainModel.h"

namespace vuro {

SignInModel::SignInModel(QObject* parent)
    : QObject(parent),
      m_window(*this, {.release =
                           [this] {
                             m_signIn.reset();
                             m_signedIn.reset();
                             setBusy(false);
                           },
                       .bind = [this](WindowContext& window) { bind(window); },
                       .refresh = [this] { update(); },
                       .changed = [this] { Q_EMIT windowChanged(); }}) {}

SignInModel::~SignInModel() = default;

AccountStore* SignInModel::store() const { return m_window ? &m_window->services().account() : nullptr; }

void SignInModel::setWindow(WindowContext* window) { m_window.set(window); }

void SignInModel::bind(WindowContext& window) {
  AccountStore& account = window.services().account();
  m_signIn = account.subscribeSignIn([this](const AccountStore::SignIn&) { update(); });
  m_signedIn = account.subscribeEmail([this](const std::optional<std::string>& email) {
    if (!email) setBusy(false);
    update();
  });
}

void SignInModel::update() {
  Stage stage = Stage::Form;
  QString address, failure;
  if (AccountStore* account = store()) {
    const auto& signIn = account->signIn();
    if (account->email()) {
      stage = Stage::SignedIn;
      address = QString::fromStdString(*account->email());
    } else if (signIn.state == AccountStore::SignIn::State::waiting) {
      stage = Stage::Waiting;
      address = QString::fromStdString(signIn.text);
    } else if (signIn.state == AccountStore::SignIn::State::sending) {
      stage = Stage::Sending;
    } else if (signIn.state == AccountStore::SignIn::State::failed) {
      failure = QString::fromStdString(signIn.text);
    }
  }
  if (stage == m_stage && address == m_address && failure == m_failure) return;
  m_stage = stage;
  m_address = address;
  m_failure = failure;
  Q_EMIT changed();
}

QString SignInModel::waitingText() const {
  return QStringLiteral("Check %1 and press Sign in in the letter. Vuro notices by itself.").arg(m_address);
}

void SignInModel::setEmail(const QString& email) {
  if (m_email == email) return;
  m_email = email;
  Q_EMIT emailChanged();
}

bool SignInModel::canSend() const { return !m_email.trimmed().isEmpty(); }

void SignInModel::send() {
  if (AccountStore* account = store()) account->startSignIn(m_email.toStdString());
}

void SignInModel::useAnotherEmail() {
  if (AccountStore* account = store()) account->cancelSignIn();
}

void SignInModel::signOut() {
  AccountStore* account = store();
  if (!account || !account->email() || m_busy) return;
  setBusy(true);
  // The sign-out belongs to the window's model, not to the panel: a panel closed half-way
  // must not leave the user signed in. The panel only waits for the e-mail to go.
  m_window->model().spawn(account->signOut());
}

void SignInModel::setBusy(bool busy) {
  if (m_busy == busy) return;
  m_busy = busy;
  Q_EMIT busyChanged();
}

}  // namespace vuro
