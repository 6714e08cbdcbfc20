import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// The top of the Home page: title, summary sentence, sign-in card and history-off notice.
Item {
    id: header

    required property HomeModel home
    property real columnX: 40
    property real columnWidth: 700

    implicitHeight: column.implicitHeight + 36

    Column {
        id: column
        x: header.columnX
        y: 36
        width: header.columnWidth

        Label {
            objectName: "title"
            width: parent.width
            text: "Dictation"
            font.family: Fonts.rounded
            font.pixelSize: 30
            font.weight: Font.Bold
            color: Ui.Palette.ink
        }
        Label {
            objectName: "overview"
            width: parent.width
            topPadding: 6
            text: header.home.overview
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Fonts.text
            font.pixelSize: 14
            color: Ui.Palette.muted
        }
        Item {
            width: parent.width
            height: card.height + 16
            visible: header.home.showSignIn

            Rectangle {
                id: card
                objectName: "signInCard"
                y: 16
                width: parent.width
                height: cardRow.implicitHeight + 24
                radius: 12
                color: Ui.Palette.card
                border.width: 1
                border.color: Ui.Palette.line

                RowLayout {
                    id: cardRow
                    x: 16
                    y: 12
                    width: parent.width - 32
                    spacing: 12

                    Label {
                        Layout.fillWidth: true
                        text: "Sign in to clean up what you dictate and to dictate in Bulgarian."
                        wrapMode: Text.Wrap
                        font.family: Fonts.text
                        font.pixelSize: 13
                        color: Ui.Palette.ink
                    }
                    Item {
                        Layout.preferredWidth: 8
                    }
                    QuietButton {
                        objectName: "signIn"
                        text: "Sign in"
                        onClicked: header.home.signIn()
                    }
                }
            }
        }
        Label {
            objectName: "historyOff"
            width: parent.width
            visible: header.home.historyOff
            topPadding: 14
            text: "History is off, so new dictations are not kept. Turn it on in Settings."
            wrapMode: Text.Wrap
            font.family: Fonts.text
            font.pixelSize: 13
            color: Ui.Palette.muted
        }
    }
}
