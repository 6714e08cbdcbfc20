#pragma once
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

#include "core/HistoryStore.h"
#include "core/async/ManualExecutor.h"
#include "tests/support/TempHome.h"
#include "tests/ui/QtTestApp.h"
#include "ui/kit/DisplayFormats.h"
#include "ui/main/HomeContext.h"

namespace vuro::testing {

// A history file, a virtual clock for timers and a settable wall clock, UTC and en_US.
class HomeFixture : public ::testing::Test {
 protected:
  // 2026-12-17 14:06:00 UTC, a Thursday.
  static constexpr double kNow = 1797516360 - kReferenceDateOffset;

  HomeFixture() {
    qtApp();
    store = std::make_unique<HistoryStore>(home.path() / "history.jsonl");
    store->load();
    context = std::make_unique<HomeContext>(*store, executor, formats,
                                            [this](const QString& text) { copies << text; }, [this] { return now; });
  }

  static Dictation entry(double secondsAgo, std::string text, double seconds = 1.0) {
    Dictation d;
    d.date = Date{kNow - secondsAgo};
    d.appName = "Editor";
    d.raw = text;
    d.text = std::move(text);
    d.seconds = seconds;
    return d;
  }

  TempHome home;
  ManualExecutor executor;
  DisplayFormats formats{"en_US", "UTC"};
  Date now{kNow};
  QStringList copies;
  std::unique_ptr<HistoryStore> store;
  std::unique_ptr<HomeContext> context;
};

}  // namespace vuro::testing
