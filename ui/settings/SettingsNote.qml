import QtQuick
import QtQuick.Controls.Basic
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// The short explanation under the control it explains: 12 px, muted, as many lines as it needs.
Item {
    id: note

    property alias text: label.text
    property alias color: label.color

    width: parent ? parent.width : 0
    implicitHeight: label.implicitHeight + 10

    Label {
        id: label
        x: 14
        y: 0
        width: note.width - 28
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.family: Fonts.text
        font.pixelSize: 12
        color: Ui.Palette.muted
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
