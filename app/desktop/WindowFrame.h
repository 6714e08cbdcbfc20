#pragma once
#include <functional>
#include <memory>

class QWidget;

namespace vuro {

// A top-level window titled "Vuro" of the given size that is hidden on close, never destroyed:
// `closed` runs when the user closes it; Ctrl+Q in it runs `quit`.
std::unique_ptr<QWidget> makeOwnedWindow(int width, int height, std::function<void()> quit,
                                         std::function<void()> closed);
// Shows the window and brings it in front with the focus.
void bringForward(QWidget& window);

}  // namespace vuro
