#include "ui/kit/UiSetup.h"

#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <QQmlEngine>
#include <QQuickStyle>

#include "platform/Clipboard.h"
#include "ui/kit/AssistiveControl.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Palette.h"

namespace vuro::ui {

void configureApplication() {
  QQuickStyle::setStyle(QStringLiteral("Basic"));
  AssistiveControl::install();

  // Only the roles the toolkit's own controls read; our views name the palette's colours.
  QPalette light;
  const QColor paper = Palette::paper(), panel = Palette::panel(), card = Palette::card();
  const QColor ink = Palette::ink(), muted = Palette::muted(), selection = Palette::selection();
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    light.setColor(group, QPalette::Window, paper);
    light.setColor(group, QPalette::Base, panel);
    light.setColor(group, QPalette::AlternateBase, card);
    light.setColor(group, QPalette::Button, card);
    light.setColor(group, QPalette::Light, panel);
    light.setColor(group, QPalette::Midlight, card);
    light.setColor(group, QPalette::Mid, selection);
    light.setColor(group, QPalette::Dark, muted);
    light.setColor(group, QPalette::Shadow, ink);
    light.setColor(group, QPalette::WindowText, group == QPalette::Disabled ? muted : ink);
    light.setColor(group, QPalette::Text, group == QPalette::Disabled ? muted : ink);
    light.setColor(group, QPalette::ButtonText, group == QPalette::Disabled ? muted : ink);
    light.setColor(group, QPalette::BrightText, panel);
    light.setColor(group, QPalette::PlaceholderText, muted);
    light.setColor(group, QPalette::Highlight, QColor(0xB9, 0xD4, 0xF5));
    light.setColor(group, QPalette::HighlightedText, ink);
    light.setColor(group, QPalette::ToolTipBase, ink);
    light.setColor(group, QPalette::ToolTipText, paper);
    light.setColor(group, QPalette::Link, QColor(0x1F, 0x5F, 0xA8));
    light.setColor(group, QPalette::LinkVisited, QColor(0x1F, 0x5F, 0xA8));
  }
  QGuiApplication::setPalette(light);

  QFont font(Fonts::text());
  font.setPixelSize(13);
  QGuiApplication::setFont(font);
}

void configureEngine(QQmlEngine& engine) {
  engine.addImportPath(QStringLiteral("qrc:/"));
}

}  // namespace vuro::ui

namespace vuro::ui {

void copyPlainText(Clipboard& clipboard, const QString& text) {
  clipboard.clear();
  (void)clipboard.write(ClipboardContent{{{"text/plain", text.toStdString()}}});
}

}  // namespace vuro::ui
