#include <gtest/gtest.h>

#include "dictation/Microphone.h"
#include "platform/fake/FakeAudioEngine.h"

namespace vuro {
namespace {

AudioSource headset() { return FakeAudioEngine::source("bt", "bluetooth", "headset"); }
AudioSource builtIn() { return FakeAudioEngine::source("internal", "pci", "internal"); }
AudioSource usb() { return FakeAudioEngine::source("usb", "usb", "microphone"); }
AudioSource monitor() {
  auto s = FakeAudioEngine::source("speakers.monitor", "pci", "internal");
  s.isMonitor = true;
  return s;
}

AudioDevices devices(std::vector<AudioSource> sources, std::string defaultSource) {
  AudioDevices d;
  d.access = AudioAccess::granted;
  d.sources = std::move(sources);
  d.defaultSource = std::move(defaultSource);
  return d;
}

TEST(MicrophoneTest, PreferredDevice) {
  struct Case {
    const char* name;
    const char* mode;
    AudioDevices devices;
    const char* chosen;  // empty: the default input
  };
  auto boardWithoutFormFactor = FakeAudioEngine::source("board", "pci", "");
  AudioDevices refused = devices({headset(), builtIn()}, "bt");
  refused.access = AudioAccess::noServer;
  const Case cases[] = {
      {"bluetooth default gives way to built-in", "auto", devices({headset(), usb(), builtIn()}, "bt"), "internal"},
      {"system keeps the default", "system", devices({headset(), builtIn()}, "bt"), ""},
      {"any other mode keeps the default", "Auto", devices({headset(), builtIn()}, "bt"), ""},
      {"usb default is kept", "auto", devices({usb(), builtIn()}, "usb"), ""},
      {"no built-in input", "auto", devices({headset(), usb()}, "bt"), ""},
      {"a monitor is no microphone", "auto", devices({headset(), monitor()}, "bt"), ""},
      {"board input without form factor", "auto", devices({headset(), boardWithoutFormFactor}, "bt"), "board"},
      {"no default input", "auto", devices({headset(), builtIn()}, ""), ""},
      {"default gone", "auto", devices({builtIn()}, "bt"), ""},
      {"no server", "auto", refused, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto chosen = Microphone::preferred(c.mode, c.devices);
    EXPECT_EQ(chosen ? chosen->name : "", c.chosen);
  }
}

TEST(MicrophoneTest, InputDevicesLeaveOutMonitorsInOrder) {
  auto inputs = Microphone::inputDevices(devices({monitor(), usb(), headset(), builtIn()}, "usb"));
  ASSERT_EQ(inputs.size(), 3u);
  EXPECT_EQ(inputs[0].name, "usb");
  EXPECT_EQ(inputs[1].name, "bt");
  EXPECT_EQ(inputs[2].name, "internal");
  EXPECT_TRUE(Microphone::isBluetooth(headset()));
  EXPECT_FALSE(Microphone::isBluetooth(usb()));
  EXPECT_FALSE(Microphone::isBuiltIn(headset()));
}

TEST(MicrophoneTest, AuthorizedNeedsAServerWithAnInput) {
  EXPECT_TRUE(Microphone::authorized(devices({usb()}, "usb")));
  EXPECT_TRUE(Microphone::authorized(devices({usb()}, "")));
  EXPECT_FALSE(Microphone::authorized(devices({monitor()}, "speakers.monitor")));
  EXPECT_FALSE(Microphone::authorized(devices({}, "")));
  auto refused = devices({usb()}, "usb");
  for (auto access : {AudioAccess::noServer, AudioAccess::notAllowed}) {
    refused.access = access;
    EXPECT_FALSE(Microphone::authorized(refused));
  }
}

}  // namespace
}  // namespace vuro
