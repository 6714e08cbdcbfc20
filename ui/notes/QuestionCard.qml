import QtQuick
import QtQuick.Controls.Basic
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// One question about the note, as asked, and the service's answer.
Rectangle {
    id: card
    objectName: "questionCard"

    property string question
    property string answer
    signal openLink(string url)

    implicitHeight: column.implicitHeight + 32
    radius: 12
    color: Ui.Palette.card
    border.width: 1
    border.color: Ui.Palette.line

    Column {
        id: column
        x: 16
        y: 16
        width: Math.max(0, card.width - 32)
        spacing: 6
        Label {
            objectName: "question"
            width: parent.width
            text: card.question
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Fonts.text
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: Ui.Palette.ink
        }
        FormattedText {
            objectName: "answer"
            width: parent.width
            markdown: card.answer
            font.pixelSize: 14
            lineSpacing: 3
            onOpenLink: (url) => card.openLink(url)
        }
    }
}
