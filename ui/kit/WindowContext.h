#pragma once
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

#include "core/Date.h"

namespace vuro {

class DisplayFormats;
class Executor;
class MainModel;
class Services;
struct Platform;

// What every page of Vuro's windows works on, handed to each page by the window's owner.
// A page makes its own view models over it, so their state and timers end with the page.
class WindowContext : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the window's owner")

 public:
  using CopyText = std::function<void(const QString&)>;
  using WallClock = std::function<Date()>;

  // The references outlive the context.
  struct Parts {
    Services& services;
    Platform& platform;
    MainModel& model;
    DisplayFormats& formats;
    CopyText copy;                // plain text to the clipboard
    WallClock clock = &Date::now;  // the wall clock the pages show
  };

  explicit WindowContext(Parts parts, QObject* parent = nullptr);
  ~WindowContext() override;

  Services& services() const { return m_parts.services; }
  Platform& platform() const { return m_parts.platform; }
  MainModel& model() const { return m_parts.model; }
  DisplayFormats& formats() const { return m_parts.formats; }
  Executor& executor() const;
  Date now() const { return m_parts.clock(); }
  void copy(const QString& text) const { m_parts.copy(text); }

 private:
  Parts m_parts;
};

}  // namespace vuro
