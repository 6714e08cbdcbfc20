#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace vuro {

// Appends one stamped line per event to ~/Library/Logs/Vuro.log on its own serial thread.
class Log {
 public:
  static std::filesystem::path file();
  // Returns at once; the stamp is taken now, the line reaches the file later, in call order.
  // The message stays on its line: line breaks, other control characters and backslashes are
  // written as escapes.
  static void write(std::string message);
  // The text as write() puts it into the file.
  static std::string escaped(std::string_view text);
  // Waits until every line handed over so far is written (tests and orderly exit).
  static void flush();
};

}  // namespace vuro
