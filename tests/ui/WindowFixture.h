#pragma once
#include <QString>
#include <QStringList>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

#include "core/Log.h"
#include "core/Paths.h"
#include "core/Services.h"
#include "core/async/ManualExecutor.h"
#include "notes/CalendarSource.h"
#include "notes/Meetings.h"
#include "platform/fake/FakePlatform.h"
#include "tests/notes/NotesTestSupport.h"
#include "tests/notes/ScriptedSpeech.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestServices.h"
#include "tests/ui/QtTestApp.h"
#include "ui/kit/DisplayFormats.h"
#include "ui/kit/WindowContext.h"
#include "ui/model/MainModel.h"

namespace vuro::testing {

// A whole window's worth of services on fakes: a temporary home, the stand-in service as the
// server, the fake platform, scripted speech, a fake calendar, the manual executor for timers
// and a settable wall clock (2026-12-17 14:06:00 UTC, a Thursday), UTC and en_US. The model and
// the context are made on first use, so a test can prepare files and the fakes first.
class WindowFixture : public ::testing::Test {
 protected:
  class SilentCenter final : public ReminderCenter {
   public:
    Task<bool> replace(std::vector<Reminder>) override { co_return true; }
  };

  static constexpr double kNow = 1797516360 - kReferenceDateOffset;

  WindowFixture() {
    qtApp();
    std::filesystem::create_directories(paths::logFolder());
    service.useAsServer();
    services.load();
  }
  ~WindowFixture() override {
    m_context.reset();
    m_model.reset();
    speech.release();
    Log::flush();
  }

  MainModel& model() {
    if (!m_model)
      m_model = std::make_unique<MainModel>(MainModel::Parts{executor, services.workers(), services.notes(),
                                                             services.clients(), fake.audio(), speech, meetings});
    return *m_model;
  }
  WindowContext& window() {
    if (!m_context)
      m_context = std::make_unique<WindowContext>(WindowContext::Parts{
          services, fake.platform, model(), formats, [this](const QString& text) { copies << text; },
          [this] { return wall(); }});
    return *m_context;
  }

  TempHome home;
  ManualExecutor executor;
  StandInService service;
  Services services{executor, testServices()};
  FakePlatform fake = makeFakePlatform(executor);
  notes::ScriptedSpeech speech;
  CalendarSource source{fake.calendar(), nullptr};
  SilentCenter center;
  notes::WallClock wall{Date{kNow}};
  Meetings meetings{executor, source, center, *fake.platform.urls, [this] { return wall(); }};
  DisplayFormats formats{"en_US", "UTC"};
  QStringList copies;

 private:
  std::unique_ptr<MainModel> m_model;
  std::unique_ptr<WindowContext> m_context;
};

}  // namespace vuro::testing
