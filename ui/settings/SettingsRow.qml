import QtQuick
import QtQuick.Controls.Basic
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// A row of a settings card: the label leading, the control trailing, vertically centred.
Item {
    id: row

    property alias label: title.text
    property color labelColor: Ui.Palette.ink
    default property alias control: trailing.data

    implicitHeight: Math.max(title.implicitHeight, trailing.childrenRect.height) + 20

    Label {
        id: title
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.right: trailing.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.family: Fonts.text
        font.pixelSize: 13
        color: row.labelColor
    }
    Item {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        width: childrenRect.width
        height: childrenRect.height
    }
}
