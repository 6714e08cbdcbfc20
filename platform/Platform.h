#pragma once
#include <memory>

#include "platform/AacFileWriter.h"
#include "platform/Accessibility.h"
#include "platform/AudioEngine.h"
#include "platform/AudioFileReader.h"
#include "platform/Calendar.h"
#include "platform/Clipboard.h"
#include "platform/DeviceIdentity.h"
#include "platform/FileWatcher.h"
#include "platform/KeyMonitor.h"
#include "platform/KeySynth.h"
#include "platform/LoginItem.h"
#include "platform/Notifications.h"
#include "platform/SpeechRecognizer.h"
#include "platform/TrayHost.h"
#include "platform/UrlOpener.h"

namespace vuro {

// Every facility of the system the program uses, each behind its interface. Only
// makeLinuxPlatform() (platform/linux/LinuxPlatform.h) and makeFakePlatform()
// (platform/fake/FakePlatform.h) choose backends; everything else is handed a Platform.
struct Platform {
  std::unique_ptr<AudioEngine> audio;
  std::unique_ptr<SpeechRecognizer> speech;
  std::unique_ptr<AudioFileReader> audioFiles;
  AacFileWriter::Factory aacWriter;
  std::unique_ptr<DeviceIdentity> device;
  // The desktop: the keyboard, synthetic keys, the focused field and the clipboard. The
  // clipboard needs the desktop application's Qt (useQtFacilities, platform/qt/QtPlatform.h);
  // until then it refuses every write.
  std::unique_ptr<KeyMonitor> keys;
  std::unique_ptr<KeySynth> keySynth;
  std::unique_ptr<Accessibility> accessibility;
  std::unique_ptr<Clipboard> clipboard;
  std::unique_ptr<Calendar> calendar;
  // Without Qt (the command line) a backend that has no server; the desktop application
  // puts the D-Bus one in its place (useQtFacilities, platform/qt/QtPlatform.h).
  std::unique_ptr<Notifications> notifications;
  std::unique_ptr<UrlOpener> urls;
  std::unique_ptr<LoginItem> loginItem;
  // Changes of a file on disk (the settings edited by hand).
  std::unique_ptr<FileWatcher> fileWatcher;
  // Whether a tray shows the status item; followed only by the desktop application's Qt
  // (useQtFacilities), never present before.
  std::unique_ptr<TrayHost> trayHost;
};

}  // namespace vuro
