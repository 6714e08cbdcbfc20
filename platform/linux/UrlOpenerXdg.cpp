#include "platform/linux/UrlOpenerXdg.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace vuro {
namespace {

std::string lower(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

Result<void> spawn(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int error = posix_spawn(&pid, args.front().c_str(), nullptr, nullptr, argv.data(), environ);
  if (error != 0) return Failure::system(args.front() + " cannot be started: " + std::to_string(error));
  // The child must not linger as a zombie; nobody needs its status.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return {};
}

}  // namespace

bool UrlOpenerXdg::openable(const std::string& url) {
  for (unsigned char c : url) {
    if (c < 0x20 || c == 0x7f) return false;
  }
  auto colon = url.find(':');
  if (colon == std::string::npos) return false;
  std::string scheme = lower(url.substr(0, colon));
  if (scheme == "mailto") return colon + 1 < url.size();
  return (scheme == "http" || scheme == "https") && url.compare(colon, 3, "://") == 0 && url.size() > colon + 3;
}

std::string UrlOpenerXdg::find(const std::string& program) {
  if (program.empty()) return {};
  if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0 ? program : std::string();
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t begin = 0;
  while (begin <= dirs.size()) {
    auto end = dirs.find(':', begin);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(begin, end - begin);
    if (!dir.empty()) {
      std::string candidate = dir + "/" + program;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    begin = end + 1;
  }
  return {};
}

Result<void> UrlOpenerXdg::openUrl(std::string url) {
  if (!openable(url)) return Failure::system("Only web and mail links can be opened");
  std::string opener = find("xdg-open");
  if (opener.empty()) return Failure::system("xdg-open is not installed");
  return spawn({opener, std::move(url)});
}

Result<void> UrlOpenerXdg::openProgram(std::vector<std::vector<std::string>> candidates) {
  for (auto& args : candidates) {
    if (args.empty()) continue;
    std::string program = find(args.front());
    if (program.empty()) continue;
    args.front() = program;
    return spawn(std::move(args));
  }
  return Failure::system("No settings program of this desktop is installed");
}

}  // namespace vuro
