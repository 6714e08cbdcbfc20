import QtQuick
import QtQuick.Controls.Basic
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// A row of the notes server sections: title and detail leading, the action trailing.
Item {
    id: row

    property alias title: titleLabel.text
    property alias detail: detailLabel.text
    property bool isError: false
    default property alias action: trailing.data

    width: parent ? parent.width : 0
    implicitHeight: Math.max(texts.implicitHeight, trailing.childrenRect.height) + 8 + 20

    Column {
        id: texts
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        width: row.width - 28 - (trailing.width > 0 ? trailing.width + 16 : 0)
        spacing: 3

        Label {
            id: titleLabel
            objectName: "appTitle"
            width: parent.width
            textFormat: Text.PlainText
            font.family: Fonts.text
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: Ui.Palette.ink
        }
        Label {
            id: detailLabel
            objectName: "appDetail"
            width: parent.width
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Fonts.text
            font.pixelSize: 12
            color: row.isError ? Ui.Palette.error : Ui.Palette.muted
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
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
