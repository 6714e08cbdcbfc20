#include "ui/main/SidebarModel.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/AccountStore.h"
#include "core/HistoryStore.h"
#include "core/Note.h"
#include "core/NotesStore.h"
#include "core/Services.h"
#include "platform/Platform.h"
#include "platform/UrlOpener.h"
#include "ui/kit/Timeline.h"
#include "ui/kit/WindowContext.h"
#include "ui/model/MainModel.h"
#include "ui/model/SetupModel.h"

namespace vuro {

SidebarModel::SidebarModel(QObject* parent)
    : QObject(parent),
      m_window(*this, {.release = [this] { detach(); },
                       .bind = [this](WindowContext& window) { bind(window); },
                       .refresh =
                           [this] {
                             updateSteps();
                             updateRecording();
                           },
                       .changed = [this] { Q_EMIT windowChanged(); }}) {}

SidebarModel::~SidebarModel() { detach(); }

void SidebarModel::detach() {
  m_shellWatch.reset();
  m_sectionWatch.reset();
  m_noteWatch.reset();
  m_startWatch.reset();
  m_historyWatch.reset();
  m_notesWatch.reset();
  m_accountWatch.reset();
  m_accessWatch.reset();
  m_badge.reset();
  m_access.reset();
}

void SidebarModel::setWindow(WindowContext* window) { m_window.set(window); }

void SidebarModel::bind(WindowContext& window) {
  Services& services = window.services();
  MainModel& model = window.model();
  UrlOpener& opener = *window.platform().urls;
  m_access = std::make_unique<SetupModel>(window.executor(), *window.platform().audio, *window.platform().accessibility,
                                          services.settings(), [&opener](std::vector<std::vector<std::string>> candidates) {
                                            return opener.openProgram(std::move(candidates));
                                          });
  if (m_watching) m_access->startWatching();
  m_sectionWatch = model.section.subscribe([this](const std::optional<MainModel::Section>& section) {
    int selected = section ? static_cast<int>(*section) : 0;
    if (selected == m_section) return;
    m_section = selected;
    Q_EMIT sectionChanged();
  });
  m_noteWatch = model.session().recorder().noteID.subscribeChanges([this](const auto&) { updateRecording(); });
  m_startWatch = model.session().recorder().startedAt.subscribeChanges([this](const auto&) { updateClock(); });
  m_historyWatch = services.history().changed.connect([this](const ListChange&) { updateSteps(); });
  m_notesWatch = services.notes().changed.connect([this](const ListChange&) { updateSteps(); });
  m_accountWatch = services.account().subscribeEmail([this](const std::optional<std::string>& email) {
    std::optional<QString> shown;
    if (email) shown = QString::fromStdString(*email);
    if (shown != m_email) {
      m_email = std::move(shown);
      Q_EMIT accountChanged();
    }
    updateSteps();
  });
  m_accessWatch = m_access->state.subscribeChanges([this](const SetupModel::State&) { updateSteps(); });
  m_shellWatch = model.shellMenu.subscribe([this](const std::vector<MainModel::ShellItem>& items) {
    QVariantList shown;
    for (const auto& item : items) {
      shown.append(QVariantMap{
          {"title", QString::fromStdString(item.title)}, {"enabled", item.enabled}, {"separator", item.title.empty()}});
    }
    if (shown == m_shellItems) return;
    m_shellItems = std::move(shown);
    Q_EMIT shellItemsChanged();
  });
}

void SidebarModel::setWatching(bool watching) {
  if (m_watching == watching) return;
  m_watching = watching;
  if (m_access) {
    if (watching)
      m_access->startWatching();
    else
      m_access->stopWatching();
  }
  Q_EMIT watchingChanged();
}

QStringList SidebarModel::stepTitles() const {
  return {QStringLiteral("Allow the microphone"), QStringLiteral("Allow Accessibility"), QStringLiteral("Sign in to Vuro"),
          QStringLiteral("Dictate something"), QStringLiteral("Record a note")};
}

QVariantList SidebarModel::stepsDone() const {
  QVariantList list;
  for (bool done : m_done) list << done;
  return list;
}

int SidebarModel::doneCount() const {
  int count = 0;
  for (bool done : m_done) count += done ? 1 : 0;
  return count;
}

void SidebarModel::updateSteps() {
  bool done[kSteps] = {};
  if (m_window) {
    Services& services = m_window->services();
    done[microphone] = m_access && m_access->microphone() == MicrophoneStatus::authorized;
    done[accessibility] = m_access && m_access->accessibility();
    done[signIn] = services.account().signedIn();
    done[dictate] = !services.history().entries().empty();
    done[recordNote] = !services.notes().notes().empty();
  }
  if (std::equal(std::begin(done), std::end(done), std::begin(m_done))) return;
  std::copy(std::begin(done), std::end(done), std::begin(m_done));
  Q_EMIT stepsChanged();
}

void SidebarModel::updateRecording() {
  bool recording = m_window && m_window->model().session().recorder().noteID.get().has_value();
  if (recording && !m_badge) {
    // The badge's clock runs only while the badge is shown.
    m_badge = std::make_unique<Timeline>(m_window->executor(), Timeline::Schedule::everySecond);
    connect(m_badge.get(), &Timeline::ticked, this, &SidebarModel::updateClock);
  } else if (!recording) {
    m_badge.reset();
  }
  bool changed = recording != m_recording;
  m_recording = recording;
  updateClock();
  if (changed) Q_EMIT recordingChanged();
}

void SidebarModel::updateClock() {
  QString text;
  if (m_window && m_recording) {
    // On the executor's steady clock: a wall clock set back never makes it run backwards.
    double seconds = m_window->model().session().recorder().elapsed(m_window->executor().now());
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    text = QString::fromStdString(Note::clock(seconds));
  }
  if (text == m_clock) return;
  m_clock = text;
  Q_EMIT clockChanged();
}

void SidebarModel::select(int section) {
  if (!m_window || section < 0 || section > static_cast<int>(MainModel::Section::settings)) return;
  m_window->model().section.set(static_cast<MainModel::Section>(section));
}

void SidebarModel::pressStep(int step) {
  if (!m_window || stepDone(step)) return;
  MainModel& model = m_window->model();
  switch (step) {
    case microphone:
    case accessibility:
      // Read when pressed: the shell installs it at launch.
      model.showSetup();
      return;
    case signIn:
      return model.section.set(MainModel::Section::settings);
    case recordNote:
      return model.section.set(MainModel::Section::notes);
    default:
      return;
  }
}

void SidebarModel::openRecording() {
  if (!m_window) return;
  MainModel& model = m_window->model();
  auto id = model.session().recorder().noteID.get();
  if (!id) return;
  model.section.set(MainModel::Section::notes);
  model.openNote.set(id);
}

QString SidebarModel::initialOf(const QString& email) {
  if (email.isEmpty()) return {};
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, email);
  qsizetype end = graphemes.toNextBoundary();
  if (end <= 0) end = email.size();
  return email.left(end).toUpper();
}

void SidebarModel::openingShellMenu() {
  if (m_window) m_window->model().shellMenuOpening();
}

void SidebarModel::chooseShellItem(int index) {
  if (!m_window || index < 0) return;
  MainModel& model = m_window->model();
  const auto& items = model.shellMenu.get();
  const auto at = static_cast<std::size_t>(index);
  // A choice from a menu that is no longer the shell's (it changed while open) does nothing.
  if (at >= items.size() || items[at].title.empty() || !items[at].enabled) return;
  model.chooseShellItem(at);
}

}  // namespace vuro
