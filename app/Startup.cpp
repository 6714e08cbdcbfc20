#include "app/Startup.h"

#include <dlfcn.h>

namespace vuro {

Services::Options servicesOptions(const Platform& platform) {
  Services::Options options;
  options.device = {ServerClient::deviceIDFor(platform.device->platformUUID()), platform.device->deviceName()};
  return options;
}

Result<std::filesystem::path> desktopModule(const std::filesystem::path& executable) {
  const std::filesystem::path folder = executable.parent_path();
  const std::filesystem::path candidates[] = {folder / "vuro-desktop.so",
                                              (folder / VURO_MODULE_FROM_BIN / "vuro-desktop.so").lexically_normal()};
  for (const auto& candidate : candidates) {
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate, error)) return candidate;
  }
  return Failure::system("the desktop module is neither at " + candidates[0].string() + " nor at " + candidates[1].string());
}

Result<ModuleEntry> openModule(const std::filesystem::path& module, const char* entry) {
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return Failure::system(dlerror());
  void* symbol = dlsym(handle, entry);
  if (!symbol) {
    dlclose(handle);
    return Failure::system(module.string() + " has no " + entry);
  }
  return ModuleEntry{reinterpret_cast<int (*)(int, char**)>(symbol)};
}

}  // namespace vuro
