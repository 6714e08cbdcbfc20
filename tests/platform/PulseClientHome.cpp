#include <cstdlib>

// Sound-server clients of this suite (the backend, pactl, pacat) keep their cookie next to the
// private daemon, never in the user's home folder.
namespace {
const int kCookieInSuiteFolder = ::setenv("PULSE_COOKIE", VURO_PULSE_DIR "/cookie", 1);
}  // namespace
