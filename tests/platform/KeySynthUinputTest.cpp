// The uinput paste against a stand-in for the kernel's calls, and the chain of ways to paste.
#include <gtest/gtest.h>
#include <linux/input.h>
#include <linux/uinput.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fake/FakeKeySynth.h"
#include "platform/linux/KeySynthChain.h"
#include "platform/linux/KeySynthUinput.h"

namespace vuro {
namespace {

// Plays /dev/uinput: keeps what was asked of it, refuses what the test says.
struct StandInUinput {
  std::vector<std::string> calls;
  std::vector<input_event> written;
  std::string name;
  int openError = 0;          // errno of open, 0: opens
  unsigned long refuse = 0;   // an ioctl request that fails
  int writeError = 0;         // errno of the next write
  int open = 0;               // descriptors open now
};

class Port final : public KeySynthUinput::Port {
 public:
  explicit Port(StandInUinput& s) : m_s(s) {}
  int open(const std::string& path) override {
    m_s.calls.push_back("open " + path);
    if (m_s.openError) {
      errno = m_s.openError;
      return -1;
    }
    ++m_s.open;
    return 7;
  }
  int ioctl(int, unsigned long request, unsigned long argument) override {
    std::string call = request == UI_SET_EVBIT ? "evbit" : request == UI_SET_KEYBIT ? "keybit"
                     : request == UI_DEV_CREATE ? "create" : request == UI_DEV_DESTROY ? "destroy" : "other";
    m_s.calls.push_back(argument ? call + " " + std::to_string(argument) : call);
    if (request == m_s.refuse) {
      errno = EINVAL;
      return -1;
    }
    return 0;
  }
  int setup(int, const void* setup) override {
    m_s.calls.push_back("setup");
    m_s.name = static_cast<const uinput_setup*>(setup)->name;
    return 0;
  }
  long write(int, const void* data, unsigned long size) override {
    m_s.calls.push_back("write");
    if (int error = std::exchange(m_s.writeError, 0)) {
      errno = error;
      return -1;
    }
    auto* records = static_cast<const input_event*>(data);
    m_s.written.insert(m_s.written.end(), records, records + size / sizeof(input_event));
    return static_cast<long>(size);
  }
  void close(int) override {
    m_s.calls.push_back("close");
    --m_s.open;
  }
  void settle(std::chrono::milliseconds wait) override { m_s.calls.push_back("settle " + std::to_string(wait.count())); }

 private:
  StandInUinput& m_s;
};

// (type, code, value) of the records written.
std::vector<std::tuple<int, int, int>> keys(const std::vector<input_event>& records) {
  std::vector<std::tuple<int, int, int>> out;
  for (const input_event& e : records) out.emplace_back(e.type, e.code, e.value);
  return out;
}

const std::vector<std::tuple<int, int, int>> kCtrlV{
    {EV_KEY, KEY_LEFTCTRL, 1}, {EV_SYN, SYN_REPORT, 0}, {EV_KEY, KEY_V, 1}, {EV_SYN, SYN_REPORT, 0},
    {EV_KEY, KEY_V, 0},        {EV_SYN, SYN_REPORT, 0}, {EV_KEY, KEY_LEFTCTRL, 0}, {EV_SYN, SYN_REPORT, 0}};

TEST(KeySynthUinputTest, TheFirstPasteMakesTheKeyboardAndLetsItSettleOnce) {
  StandInUinput uinput;
  {
    KeySynthUinput synth("/dev/test-uinput", std::make_unique<Port>(uinput));
    ASSERT_TRUE(synth.pressPaste().ok());
    ASSERT_TRUE(synth.pressPaste().ok());
    EXPECT_EQ(uinput.calls,
              (std::vector<std::string>{"open /dev/test-uinput", "evbit " + std::to_string(EV_KEY),
                                        "keybit " + std::to_string(KEY_LEFTCTRL), "keybit " + std::to_string(KEY_V),
                                        "setup", "create", "settle 150", "write", "write"}));
    auto twice = kCtrlV;
    twice.insert(twice.end(), kCtrlV.begin(), kCtrlV.end());
    EXPECT_EQ(keys(uinput.written), twice);
    EXPECT_EQ(uinput.name, KeySynthUinput::kName);
  }
  // Gone with the backend.
  EXPECT_EQ(uinput.calls.back(), "close");
  EXPECT_EQ(uinput.open, 0);
}

struct RefusalCase {
  const char* what;
  int openError;
  unsigned long refuse;
};

class KeySynthUinputRefused : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(KeySynthUinputRefused, FailsWithoutPressingAndTriesAgainNextTime) {
  StandInUinput uinput;
  uinput.openError = GetParam().openError;
  uinput.refuse = GetParam().refuse;
  KeySynthUinput synth("/dev/test-uinput", std::make_unique<Port>(uinput));
  auto pressed = synth.pressPaste();
  ASSERT_FALSE(pressed.ok());
  EXPECT_NE(pressed.failure().description().find("/dev/test-uinput"), std::string::npos);
  EXPECT_TRUE(uinput.written.empty());
  EXPECT_EQ(uinput.open, 0);
  uinput.openError = 0;
  uinput.refuse = 0;
  EXPECT_TRUE(synth.pressPaste().ok());
  EXPECT_EQ(keys(uinput.written), kCtrlV);
}

INSTANTIATE_TEST_SUITE_P(Refusals, KeySynthUinputRefused,
                         ::testing::Values(RefusalCase{"not in the group", EACCES, 0},
                                           RefusalCase{"no uinput module", ENOENT, 0},
                                           RefusalCase{"device refused", 0, UI_DEV_CREATE}));

TEST(KeySynthUinputTest, AFailedWriteMakesTheKeyboardAnewAtTheNextPaste) {
  StandInUinput uinput;
  KeySynthUinput synth("/dev/test-uinput", std::make_unique<Port>(uinput));
  ASSERT_TRUE(synth.pressPaste().ok());
  uinput.writeError = ENODEV;
  EXPECT_FALSE(synth.pressPaste().ok());
  EXPECT_EQ(uinput.open, 0);
  uinput.calls.clear();
  ASSERT_TRUE(synth.pressPaste().ok());
  EXPECT_EQ(uinput.calls.front(), "open /dev/test-uinput");
  EXPECT_EQ(uinput.open, 1);
}

struct ChainCase {
  std::vector<bool> works;
  std::vector<int> pastes;  // of each way, afterwards
  bool pasted;
};

class KeySynthChainTest : public ::testing::TestWithParam<ChainCase> {};

TEST_P(KeySynthChainTest, TheFirstWayThatWorksPressesTheKeys) {
  std::vector<FakeKeySynth*> fakes;
  std::vector<std::unique_ptr<KeySynth>> ways;
  for (std::size_t i = 0; i < GetParam().works.size(); ++i) {
    auto fake = std::make_unique<FakeKeySynth>();
    if (!GetParam().works[i]) fake->failure = Failure::system("way " + std::to_string(i) + " refused");
    fakes.push_back(fake.get());
    ways.push_back(std::move(fake));
  }
  KeySynthChain chain(std::move(ways));
  auto pressed = chain.pressPaste();
  EXPECT_EQ(pressed.ok(), GetParam().pasted);
  std::vector<int> pastes;
  for (auto* fake : fakes) pastes.push_back(fake->pastes);
  EXPECT_EQ(pastes, GetParam().pastes);
  if (!pressed) {
    // Every reason is told: the user learns what to set up.
    for (std::size_t i = 0; i < fakes.size(); ++i)
      EXPECT_NE(pressed.failure().description().find("way " + std::to_string(i)), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Chains, KeySynthChainTest,
                         ::testing::Values(ChainCase{{true, true, true}, {1, 0, 0}, true},
                                           ChainCase{{false, true, true}, {0, 1, 0}, true},
                                           ChainCase{{false, false, true}, {0, 0, 1}, true},
                                           ChainCase{{false, false, false}, {0, 0, 0}, false},
                                           ChainCase{{}, {}, false}));

}  // namespace
}  // namespace vuro
