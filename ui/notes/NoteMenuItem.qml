import QtQuick
import QtQuick.Controls.Basic
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// A menu item in the palette's look that an assistive Press triggers too (Qt 6.4 answers it
// without clicking).
MenuItem {
    id: item
    leftPadding: 12
    rightPadding: 12
    topPadding: 7
    bottomPadding: 7
    font.family: Fonts.text
    font.pixelSize: 13
    opacity: enabled ? 1 : 0.4

    contentItem: Text {
        text: item.text
        font: item.font
        color: Ui.Palette.ink
        textFormat: Text.PlainText
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        implicitWidth: 180
        radius: 6
        color: item.highlighted || item.down ? Ui.Palette.selection : "transparent"
    }

    Accessible.name: text
    Accessible.onPressAction: if (item.enabled) { item.triggered(); item.menu.close() }
}
