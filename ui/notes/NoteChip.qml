import QtQuick
import QtQuick.Controls.Basic
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// A small framed fact under the title: the note's date, its length.
Rectangle {
    id: chip

    property string text
    property string symbol

    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight + 10
    radius: 7
    color: Ui.Palette.card
    border.width: 1
    border.color: Ui.Palette.line

    Row {
        id: row
        x: 10
        y: 5
        spacing: 5
        Symbol {
            visible: chip.symbol.length > 0
            anchors.verticalCenter: parent.verticalCenter
            width: 12
            height: 12
            name: chip.symbol
            color: Ui.Palette.muted
        }
        Label {
            objectName: "chipText"
            text: chip.text
            textFormat: Text.PlainText
            font.family: Fonts.text
            font.pixelSize: 12
            color: Ui.Palette.muted
        }
    }
}
