import QtQuick
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// The hairline between rows; `inset` leaves empty space on the leading side.
Item {
    id: rule

    property real inset: 0

    implicitHeight: 1

    Rectangle {
        anchors.left: parent.left
        anchors.leftMargin: rule.inset
        anchors.right: parent.right
        height: 1
        color: Ui.Palette.line
    }
}
