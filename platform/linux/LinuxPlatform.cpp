#include "platform/linux/LinuxPlatform.h"

#include "platform/linux/AacFileWriterFfmpeg.h"
#include "platform/linux/AccessibilityAtspi.h"
#include "platform/linux/AudioEnginePulse.h"
#include "platform/linux/AudioFileReaderFfmpeg.h"
#include "platform/linux/CalendarEds.h"
#include "platform/linux/ClipboardDataControl.h"
#include "platform/linux/ClipboardUnavailable.h"
#include "platform/linux/DeviceIdentityLinux.h"
#include "platform/linux/KeyMonitorEvdev.h"
#include "platform/linux/KeyMonitorXi2.h"
#include "platform/linux/KeySynthChain.h"
#include "platform/linux/KeySynthPortal.h"
#include "platform/linux/KeySynthUinput.h"
#include "platform/linux/KeySynthVirtualKeyboard.h"
#include "platform/linux/KeySynthXTest.h"
#include "platform/linux/FileWatcherInotify.h"
#include "platform/linux/LoginItemXdg.h"
#include "platform/linux/TrayHostUnavailable.h"
#include "platform/linux/NotificationsUnavailable.h"
#include "platform/linux/SpeechPocketsphinx.h"
#include "platform/linux/UrlOpenerXdg.h"

#include <cstdlib>
#include <string_view>
#include <vector>

#include "core/Paths.h"

namespace vuro {

DesktopSession desktopSession() {
  const char* type = std::getenv("XDG_SESSION_TYPE");
  if (type && std::string_view(type) == "wayland") return DesktopSession::wayland;
  if (type && std::string_view(type) == "x11") return DesktopSession::x11;
  const char* socket = std::getenv("WAYLAND_DISPLAY");
  return socket && *socket ? DesktopSession::wayland : DesktopSession::x11;
}

Platform makeLinuxPlatform(Executor& executor) { return makeLinuxPlatform(executor, desktopSession()); }

Platform makeLinuxPlatform(Executor& executor, DesktopSession session) {
  const bool wayland = session == DesktopSession::wayland;
  Platform platform;
  platform.audio = std::make_unique<AudioEnginePulse>(executor);
  platform.speech = std::make_unique<SpeechPocketsphinx>();
  platform.audioFiles = std::make_unique<AudioFileReaderFfmpeg>();
  platform.aacWriter = &openAacFileWriter;
  platform.device = std::make_unique<DeviceIdentityLinux>();
  // Each connects to the desktop only when first used, so the command line never does.
  // Under Wayland X sees only the keys typed into X windows: the kernel's devices see all.
  if (wayland) {
    platform.keys = std::make_unique<KeyMonitorEvdev>(executor);
  } else {
    platform.keys = std::make_unique<KeyMonitorXi2>(executor);
  }
  if (wayland) {
    // The kernel's virtual keyboard reaches every compositor; wlroots ones take a virtual
    // keyboard of their own; GNOME and KDE offer the portal's, with the user's leave.
    std::vector<std::unique_ptr<KeySynth>> ways;
    ways.push_back(std::make_unique<KeySynthUinput>());
    ways.push_back(std::make_unique<KeySynthVirtualKeyboard>());
    ways.push_back(std::make_unique<KeySynthPortal>(paths::appData() / "portal-restore-token"));
    platform.keySynth = std::make_unique<KeySynthChain>(std::move(ways));
  } else {
    platform.keySynth = std::make_unique<KeySynthXTest>();
  }
  if (wayland) {
    platform.accessibility = AccessibilityAtspi::forWayland(executor, [] { return KeyMonitorEvdev::canReadDevices("/dev/input"); });
  } else {
    platform.accessibility = std::make_unique<AccessibilityAtspi>(executor);
  }
  if (wayland) {
    platform.clipboard = std::make_unique<ClipboardDataControl>();
  } else {
    platform.clipboard = std::make_unique<ClipboardUnavailable>();
  }
  platform.calendar = std::make_unique<CalendarEds>(executor);
  platform.notifications = std::make_unique<NotificationsUnavailable>(executor);
  platform.urls = std::make_unique<UrlOpenerXdg>();
  platform.loginItem = std::make_unique<LoginItemXdg>(LoginItemXdg::forThisUser());
  platform.trayHost = std::make_unique<TrayHostUnavailable>();
  platform.fileWatcher = std::make_unique<FileWatcherInotify>(executor);
  return platform;
}

}  // namespace vuro
