#include "platform/linux/LinuxPlatform.h"

#include "platform/linux/AacFileWriterFfmpeg.h"
#include "platform/linux/AccessibilityAtspi.h"
#include "platform/linux/AudioEnginePulse.h"
#include "platform/linux/AudioFileReaderFfmpeg.h"
#include "platform/linux/CalendarEds.h"
#include "platform/linux/ClipboardUnavailable.h"
#include "platform/linux/DeviceIdentityLinux.h"
#include "platform/linux/KeyMonitorXi2.h"
#include "platform/linux/KeySynthXTest.h"
#include "platform/linux/LoginItemXdg.h"
#include "platform/linux/TrayHostUnavailable.h"
#include "platform/linux/NotificationsUnavailable.h"
#include "platform/linux/SpeechPocketsphinx.h"
#include "platform/linux/UrlOpenerXdg.h"

namespace vuro {

Platform makeLinuxPlatform(Executor& executor) {
  Platform platform;
  platform.audio = std::make_unique<AudioEnginePulse>(executor);
  platform.speech = std::make_unique<SpeechPocketsphinx>();
  platform.audioFiles = std::make_unique<AudioFileReaderFfmpeg>();
  platform.aacWriter = &openAacFileWriter;
  platform.device = std::make_unique<DeviceIdentityLinux>();
  // Each connects to the desktop only when first used, so the command line never does.
  platform.keys = std::make_unique<KeyMonitorXi2>(executor);
  platform.keySynth = std::make_unique<KeySynthXTest>();
  platform.accessibility = std::make_unique<AccessibilityAtspi>();
  platform.clipboard = std::make_unique<ClipboardUnavailable>();
  platform.calendar = std::make_unique<CalendarEds>(executor);
  platform.notifications = std::make_unique<NotificationsUnavailable>(executor);
  platform.urls = std::make_unique<UrlOpenerXdg>();
  platform.loginItem = std::make_unique<LoginItemXdg>(LoginItemXdg::forThisUser());
  platform.trayHost = std::make_unique<TrayHostUnavailable>();
  return platform;
}

}  // namespace vuro
