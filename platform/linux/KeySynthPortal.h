#pragma once
#include <chrono>
#include <filesystem>
#include <string>

#include "platform/KeySynth.h"

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GMainContext GMainContext;
typedef struct _GVariant GVariant;

namespace vuro {

// Ctrl+V through the desktop portal's RemoteDesktop keyboard (GNOME, KDE): the desktop asks
// the user once; the portal's restore token, kept private in `tokenFile`, lets later sessions
// start without asking. The calls run on the caller's thread with a context of their own, and
// a paste waits `wait` at most: while the user has not answered, the paste fails (the text
// stays on the clipboard) and the answer is taken up by the next one. A refusal holds for the
// run. Keys go by kernel key code, as the portal wants them.
class KeySynthPortal final : public KeySynth {
 public:
  static constexpr auto kWait = std::chrono::milliseconds(1000);

  // `busAddress` empty: the session bus.
  explicit KeySynthPortal(std::filesystem::path tokenFile, std::string busAddress = {},
                          std::chrono::milliseconds wait = kWait);
  ~KeySynthPortal() override;

  Result<void> pressPaste() override;

 private:
  enum class Step { none, creating, selecting, starting, ready, refused };

  Result<void> connect();
  // Sends the request of the current step; false when it could not be sent.
  bool request(const char* method, GVariant* parameters);
  void advance(unsigned response, GVariant* results);
  Result<void> sendKeys();
  void waitFor(std::chrono::steady_clock::time_point deadline);
  static void responded(GDBusConnection*, const char*, const char* path, const char*, const char*, GVariant* parameters,
                        void* self);
  static void closed(GDBusConnection*, const char*, const char* path, const char*, const char*, GVariant*, void* self);

  std::filesystem::path m_tokenFile;
  std::string m_address;
  std::chrono::milliseconds m_wait;
  GMainContext* m_context = nullptr;
  GDBusConnection* m_bus = nullptr;
  unsigned m_responses = 0, m_closes = 0;
  Step m_step = Step::none;
  std::string m_pending;   // the request object whose answer is awaited
  std::string m_session;
  std::string m_failure;   // why the last step failed
  unsigned m_tokens = 0;   // for request handle tokens
};

}  // namespace vuro
