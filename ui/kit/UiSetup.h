#pragma once

class QQmlEngine;
class QString;

namespace vuro {
class Clipboard;
}

namespace vuro::ui {

// Once, after the QGuiApplication exists and before any QML loads: the Basic style, a fixed
// light palette so a dark desktop theme never shows through, Inter as the default font.
void configureApplication();
// For every engine: our module's import path.
void configureEngine(QQmlEngine& engine);
// Copies from the windows: the clipboard's old content goes, plain text alone takes its place
// (none of the markers a dictation's paste carries). A refused write changes nothing shown.
void copyPlainText(Clipboard& clipboard, const QString& text);

}  // namespace vuro::ui
