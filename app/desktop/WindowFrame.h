#pragma once
#include <QRect>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/Result.h"

class QWidget;

namespace vuro {

// A top-level window titled "Vuro" of the given size that is hidden on close, never destroyed:
// `closed` runs when the user closes it; Ctrl+Q in it runs `quit`.
std::unique_ptr<QWidget> makeOwnedWindow(int width, int height, std::function<void()> quit,
                                         std::function<void()> closed);
// Shows the window and brings it in front with the focus.
void bringForward(QWidget& window);

// Where a window stood when it was last shown, kept across launches in a small JSON file
// ({"x","y","width","height"}, the frame's outer position and the content's size).
namespace windowFrame {

// The stored frame; none when the file is missing, unreadable, not ours or absurd.
std::optional<QRect> read(const std::filesystem::path& file);
// Written whole or not at all.
Result<void> write(const std::filesystem::path& file, QRect frame);
// The frame to use at launch: the stored one when a usable part of it (its top strip, where
// the title bar is) lies on one of the screens, and never smaller than `minimum`.
std::optional<QRect> placed(std::optional<QRect> stored, const std::vector<QRect>& screens, QSize minimum);

}  // namespace windowFrame
}  // namespace vuro
