import QtQuick
import QtQuick.Controls.Basic
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// Asks before a note is deleted; any other choice or a dismissal keeps it.
Dialog {
    id: dialog

    property string noteTitle
    signal deleteConfirmed

    anchors.centerIn: parent
    width: Math.min(420, parent.width - 40)
    modal: true
    padding: 20
    title: 'Delete "' + noteTitle + '"?'
    header: null
    footer: null

    contentItem: Column {
        spacing: 10
        Label {
            objectName: "deleteTitle"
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
            text: "The transcript, your notes and the summary are removed from this computer."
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
                    text: "Cancel"
                    onClicked: dialog.close()
                }
                PillButton {
                    objectName: "confirmDelete"
                    text: "Delete note"
                    onClicked: {
                        dialog.close()
                        dialog.deleteConfirmed()
                    }
                }
            }
        }
    }
    background: Rectangle {
        radius: 12
        color: Ui.Palette.panel
        border.width: 1
        border.color: Ui.Palette.line
    }
}
