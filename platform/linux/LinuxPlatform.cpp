#include "platform/linux/LinuxPlatform.h"

#include "platform/linux/AacFileWriterFfmpeg.h"
#include "platform/linux/AudioEnginePulse.h"
#include "platform/linux/AudioFileReaderFfmpeg.h"
#include "platform/linux/DeviceIdentityLinux.h"
#include "platform/linux/SpeechPocketsphinx.h"

namespace vuro {

Platform makeLinuxPlatform(Executor& executor) {
  Platform platform;
  platform.audio = std::make_unique<AudioEnginePulse>(executor);
  platform.speech = std::make_unique<SpeechPocketsphinx>();
  platform.audioFiles = std::make_unique<AudioFileReaderFfmpeg>();
  platform.aacWriter = &openAacFileWriter;
  platform.device = std::make_unique<DeviceIdentityLinux>();
  return platform;
}

}  // namespace vuro
