import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// One permission of the setup view: what it is for, and its button until it is granted,
// then a check mark.
Item {
    id: row

    property string title
    property string detail
    property string hint
    property bool done
    property string action

    signal perform()

    implicitHeight: layout.implicitHeight + 30

    RowLayout {
        id: layout
        x: 18
        y: 15
        width: parent.width - 36
        spacing: 16

        Column {
            Layout.fillWidth: true
            spacing: 3

            Label {
                width: parent.width
                text: row.title
                textFormat: Text.PlainText
                font.family: Fonts.text
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: Ui.Palette.ink
            }
            Label {
                width: parent.width
                text: row.detail
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Fonts.text
                font.pixelSize: 13
                color: Ui.Palette.muted
            }
            Label {
                objectName: "hint"
                width: parent.width
                visible: row.hint.length > 0 && !row.done
                topPadding: 2
                text: row.hint
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Fonts.text
                font.pixelSize: 12
                color: Ui.Palette.muted
                opacity: 0.8
            }
        }
        Item {
            Layout.preferredWidth: 12
        }
        // The mark or the button, at the row's right edge: the slot is as wide as what shows.
        Item {
            Layout.preferredWidth: row.done ? check.width : button.implicitWidth
            Layout.preferredHeight: Math.max(check.height, button.implicitHeight)

            // A filled circle with the check cut out of it in the panel's colour.
            Rectangle {
                id: check
                objectName: "done"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 22
                height: 22
                radius: 11
                color: Ui.Palette.ok
                opacity: row.done ? 1 : 0
                scale: row.done ? 1 : 0.6
                visible: opacity > 0
                Behavior on opacity { NumberAnimation { duration: 250 } }
                Behavior on scale { NumberAnimation { duration: 250 } }
                Accessible.role: Accessible.Graphic
                Accessible.name: row.title + " allowed"

                Symbol {
                    anchors.centerIn: parent
                    width: 12
                    height: 12
                    name: "object-select"
                    color: Ui.Palette.panel
                }
            }
            PillButton {
                id: button
                objectName: "action"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: row.action
                enabled: !row.done
                opacity: row.done ? 0 : 1
                visible: opacity > 0
                Behavior on opacity { NumberAnimation { duration: 250 } }
                Accessible.name: row.title + ": " + row.action
                onClicked: row.perform()
            }
        }
    }
}
