#pragma once
#include <memory>

#include "platform/AacFileWriter.h"
#include "platform/AudioEngine.h"
#include "platform/AudioFileReader.h"
#include "platform/DeviceIdentity.h"
#include "platform/SpeechRecognizer.h"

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
};

}  // namespace vuro
