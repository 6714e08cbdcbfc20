#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/Result.h"

namespace vuro {

// What the clipboard holds: the data of every format its owner offers, by MIME type, in the
// owner's order. No formats: the clipboard is empty.
struct ClipboardContent {
  std::vector<std::pair<std::string, std::string>> formats;

  bool empty() const { return formats.empty(); }
  // The data of one format; nullptr when it is not offered.
  const std::string* find(const std::string& mime) const {
    for (const auto& [type, data] : formats)
      if (type == mime) return &data;
    return nullptr;
  }
  bool operator==(const ClipboardContent&) const = default;
};

// The desktop's clipboard. Executor (main) thread only; reads may block while the owner answers.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // The current content with every format whose data could be read.
  virtual ClipboardContent read() = 0;
  // Takes the clipboard with this content, owned by this process until someone else copies.
  // Fails when the clipboard cannot be taken.
  virtual Result<void> write(ClipboardContent content) = 0;
  virtual void clear() = 0;
  // Raised at every change of the content, ours included.
  virtual std::uint64_t changeCount() const = 0;
  // Whether the desktop's clipboard can be reached through this backend at all; one that
  // cannot gives way to the toolkit's own.
  virtual bool reachable() { return true; }
};

}  // namespace vuro
