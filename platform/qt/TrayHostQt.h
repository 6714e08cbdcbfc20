#pragma once
#include <memory>

#include "platform/TrayHost.h"

namespace vuro {

// A tray host is there while the session bus has an owner of org.kde.StatusNotifierWatcher
// (StatusNotifierItem hosts) or the display's screen has an owner of its XEmbed system tray
// selection (_NET_SYSTEM_TRAY_S<screen>). Both are followed: the watcher's name owner over
// D-Bus, the tray through the MANAGER message a new tray sends and the old owner's window
// going away, on an X connection of its own. Needs the Q(Core|Gui)Application's event loop.
class TrayHostQt final : public TrayHost {
 public:
  TrayHostQt();
  ~TrayHostQt() override;
  TrayHostQt(const TrayHostQt&) = delete;
  TrayHostQt& operator=(const TrayHostQt&) = delete;

  // Each of the two kinds alone, as last seen.
  bool statusNotifierHost() const;
  bool xembedTray() const;

 private:
  class Watch;
  std::unique_ptr<Watch> m_watch;
};

}  // namespace vuro
