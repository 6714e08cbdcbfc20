import QtQuick
import QtQuick.Controls.Basic
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// A confirmation on the palette's panel: the question, what it does, Cancel and the action.
// Every confirmation of the windows is this one, so they all look alike; any choice but the
// action, or a dismissal, changes nothing.
Dialog {
    id: dialog

    property string message
    property string confirmText
    property string confirmObjectName: "confirm"
    property string cancelObjectName: "cancel"
    signal confirmed

    anchors.centerIn: parent
    width: Math.min(420, parent ? parent.width - 40 : 420)
    modal: true
    padding: 20
    header: null
    footer: null

    contentItem: Column {
        spacing: 10
        Label {
            objectName: "confirmTitle"
            width: dialog.availableWidth
            text: dialog.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Fonts.text
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: Ui.Palette.ink
            Accessible.role: Accessible.Heading
        }
        Label {
            width: dialog.availableWidth
            visible: text.length > 0
            text: dialog.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Fonts.text
            font.pixelSize: 13
            color: Ui.Palette.ink
        }
        Item {
            width: dialog.availableWidth
            height: buttons.height + 6
            Row {
                id: buttons
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                spacing: 10
                QuietButton {
                    objectName: dialog.cancelObjectName
                    text: "Cancel"
                    onClicked: dialog.close()
                }
                PillButton {
                    objectName: dialog.confirmObjectName
                    text: dialog.confirmText
                    onClicked: {
                        dialog.close()
                        dialog.confirmed()
                    }
                }
            }
        }
    }
    background: Rectangle {
        radius: 14
        color: Ui.Palette.panel
        border.width: 1
        border.color: Ui.Palette.line
    }
}
