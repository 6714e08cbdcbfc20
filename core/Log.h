#pragma once
#include <filesystem>
#include <string>

namespace vuro {

// Appends one stamped line per event to ~/Library/Logs/Vuro.log on its own serial thread.
class Log {
 public:
  static std::filesystem::path file();
  // Returns at once; the stamp is taken now, the line reaches the file later, in call order.
  static void write(std::string message);
  // Waits until every line handed over so far is written (tests and orderly exit).
  static void flush();
};

}  // namespace vuro
