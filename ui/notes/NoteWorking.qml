import QtQuick
import QtQuick.Controls.Basic
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// A request in progress: a small spinner and what is being done.
Row {
    id: row

    property string text

    spacing: 10
    BusyIndicator {
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: 16
        implicitHeight: 16
        padding: 0
        running: row.visible
    }
    Label {
        anchors.verticalCenter: parent.verticalCenter
        text: row.text
        textFormat: Text.PlainText
        font.family: Fonts.text
        font.pixelSize: 14
        color: Ui.Palette.muted
    }
}
