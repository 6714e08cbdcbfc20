// main-window.json: where the main window stood, as the next launch reads it.
#include <QRect>

#include "FuzzSupport.h"
#include "app/desktop/WindowFrame.h"

using namespace vuro;

namespace {

std::filesystem::path g_file;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_file = fuzz::privateHome() / "main-window.json";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text(data, size);
  fuzz::putFile(g_file, text);
  auto frame = windowFrame::read(g_file);
  VURO_FUZZ_CHECK(fuzz::fileText(g_file) == text);
  if (!frame) return 0;
  // A frame read is of some size, and what is written of it reads back the same.
  VURO_FUZZ_CHECK(frame->width() > 0 && frame->height() > 0);
  VURO_FUZZ_CHECK(windowFrame::write(g_file, *frame).ok());
  VURO_FUZZ_CHECK(windowFrame::read(g_file) == frame);
  // Placed on a screen, it keeps at least the minimum size.
  auto placed = windowFrame::placed(frame, {QRect(0, 0, 1920, 1080)}, QSize(640, 480));
  if (placed) VURO_FUZZ_CHECK(placed->width() >= 640 && placed->height() >= 480);
  return 0;
}
