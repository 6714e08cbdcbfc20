#include "ui/main/MainViewModel.h"

#include "core/Services.h"
#include "platform/KeyMonitor.h"
#include "platform/Platform.h"
#include "ui/kit/WindowContext.h"
#include "ui/main/HomeContext.h"
#include "ui/model/MainModel.h"

namespace vuro {

MainViewModel::MainViewModel(QObject* parent)
    : QObject(parent),
      m_window(*this, {.release = [this] { detach(); },
                       .bind = [this](WindowContext& window) { bind(window); },
                       .changed = [this] { Q_EMIT windowChanged(); }}) {}

MainViewModel::~MainViewModel() { detach(); }

void MainViewModel::detach() {
  m_section.reset();
  m_config.reset();
  m_home.reset();
}

void MainViewModel::setWindow(WindowContext* window) { m_window.set(window); }

void MainViewModel::bind(WindowContext& window) {
  MainModel& model = window.model();
  QPointer<WindowContext> context = &window;
  m_home = std::make_unique<HomeContext>(
      window.services().history(), window.executor(), window.formats(),
      [context](const QString& text) {
        if (context) context->copy(text);
      },
      [context] { return context ? context->now() : Date::now(); });
  m_home->followAccount(window.services().account());
  if (KeyMonitor* keys = window.platform().keys.get())
    m_home->setKeysSeen([keys](HotkeyKey key) { return keys->canSee(key); });
  connect(m_home.get(), &HomeContext::signInRequested, this, [this] {
    if (m_window) m_window->model().section.set(MainModel::Section::settings);
  });
  m_config = model.settings().subscribe([this](const Config& config) {
    m_home->setHotkey(QString::fromStdString(config.hotkey));
    m_home->setKeepHistory(config.keepHistory);
  });
  m_section = model.section.subscribe([this](const std::optional<MainModel::Section>& section) {
    int page = section ? static_cast<int>(*section) : 0;
    if (page == m_page) return;
    m_page = page;
    Q_EMIT pageChanged();
  });
}

}  // namespace vuro
