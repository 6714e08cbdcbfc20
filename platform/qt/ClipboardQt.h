#pragma once
#include <cstdint>
#include <memory>

#include "platform/Clipboard.h"

class QObject;

namespace vuro {

// The desktop clipboard through Qt (on X11 the CLIPBOARD selection). Needs the
// QGuiApplication, on its thread; this process serves what it wrote from Qt's event loop
// for as long as it owns the clipboard.
class ClipboardQt final : public Clipboard {
 public:
  ClipboardQt();
  ~ClipboardQt() override;

  ClipboardContent read() override;
  Result<void> write(ClipboardContent content) override;
  void clear() override;
  std::uint64_t changeCount() const override { return m_count; }

 private:
  std::uint64_t m_count = 0;
  std::unique_ptr<QObject> m_context;  // ends the change subscription with us
};

}  // namespace vuro
