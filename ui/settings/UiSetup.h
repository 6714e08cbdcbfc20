#pragma once

class QQmlEngine;
class QString;

namespace vuro::ui {

// Once, after the QGuiApplication exists and before any QML loads: the Basic style, a fixed
// light palette so a dark desktop theme never shows through, Inter as the default font.
void configureApplication();
// For every engine: our module's import path.
void configureEngine(QQmlEngine& engine);
// Copies from the windows: the clipboard's old content goes, plain text takes its place.
void copyToClipboard(const QString& text);

}  // namespace vuro::ui
