#include "core/Log.h"
#include "core/Services.h"

// A module opened as the desktop module is: it logs its argument and answers 0 when it sees
// the services that the executable made.
extern "C" __attribute__((visibility("default"))) int vuro_probe_main(int argc, char** argv) {
  vuro::Log::write(argc > 1 ? argv[1] : "");
  return vuro::Services::exists() ? 0 : 1;
}
