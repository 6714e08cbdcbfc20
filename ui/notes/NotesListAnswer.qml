import QtQuick
import QtQuick.Controls.Basic
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// The answer card, 26 px below what is above it: a spinner while the model asks, else the
// last question as typed and the service's answer.
Item {
    id: answer

    required property NotesListPage page

    implicitHeight: visible ? 26 + card.height : 0

    Rectangle {
        id: card
        objectName: "answerCard"
        y: 26
        width: parent.width
        height: content.implicitHeight + 36
        radius: 14
        color: Ui.Palette.card
        border.width: 1
        border.color: Ui.Palette.line

        Column {
            id: content
            x: 18
            y: 18
            width: parent.width - 36
            spacing: 8

            Row {
                visible: answer.page.askingLibrary
                spacing: 10

                BusyIndicator {
                    objectName: "reading"
                    width: 16
                    height: 16
                    // The style's own padding would leave no room to draw in 16 px.
                    padding: 0
                    running: parent.visible
                    anchors.verticalCenter: parent.verticalCenter
                }
                Label {
                    text: "Reading your notes\u2026"
                    font.family: Fonts.text
                    font.pixelSize: 14
                    color: Ui.Palette.muted
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            Label {
                objectName: "answerQuestion"
                width: parent.width
                visible: !answer.page.askingLibrary
                text: answer.page.answerQuestion
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Fonts.text
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: Ui.Palette.ink
            }
            FormattedText {
                objectName: "answerText"
                width: parent.width
                visible: !answer.page.askingLibrary
                markdown: answer.page.answerText
                // 3 px between lines; the formatter's own block sits inside and keeps its white space.
                text: "<div style=\"line-height: 3px; -qt-line-height-type: line-distance\">" + Inline.format(markdown) + "</div>"
                onOpenLink: (url) => answer.page.openLink(url)
            }
        }
    }
}
