import QtQuick
import QtQuick.Controls.Basic
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// The summary the service wrote, the buttons that ask for one, and the questions asked.
Flickable {
    id: tab
    objectName: "summaryTab"

    required property NotePageModel note

    readonly property real columnWidth: Math.max(0, Math.min(width, 820) - 80)
    // At the page's left edge, as the header and the tabs are, however wide the window.
    readonly property real columnX: 40
    readonly property bool summaryShown: !note.summarizing && note.summary.length > 0

    clip: true
    boundsBehavior: Flickable.StopAtBounds
    contentWidth: width
    contentHeight: column.implicitHeight
    ScrollBar.vertical: ScrollBar {
        policy: ScrollBar.AlwaysOn
        visible: tab.contentHeight > tab.height
    }

    Column {
        id: column
        x: tab.columnX
        width: tab.columnWidth
        topPadding: 22
        bottomPadding: 22
        spacing: 18

        NoteWorking {
            visible: tab.note.summarizing
            text: "Writing the summary…"
        }
        Label {
            objectName: "noSummary"
            visible: !tab.note.summarizing && tab.note.summary.length === 0
            width: parent.width
            text: tab.note.recordingHere ? "Vuro writes the summary when you stop recording." : "No summary yet."
            wrapMode: Text.Wrap
            font.family: Fonts.text
            font.pixelSize: 15
            color: Ui.Palette.muted
        }
        PillButton {
            objectName: "writeSummary"
            visible: !tab.note.summarizing && tab.note.summary.length === 0 && !tab.note.recordingHere
                     && tab.note.hasMaterial
            text: "Write summary"
            onClicked: tab.note.writeSummary()
        }
        FormattedText {
            objectName: "summary"
            visible: tab.summaryShown
            width: parent.width
            markdown: tab.note.summary
            font.pixelSize: 15
            lineSpacing: 4
            onOpenLink: (url) => tab.note.openLink(url)
        }
        QuietButton {
            objectName: "writeAgain"
            visible: tab.summaryShown && !tab.note.recordingHere
            text: "Write it again"
            onClicked: tab.note.writeSummary()
        }
        Label {
            objectName: "questionsHeading"
            visible: tab.note.exchanges.length > 0 || tab.note.asking
            topPadding: 14
            text: "Questions"
            font.family: Fonts.text
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: Ui.Palette.ink
            Accessible.role: Accessible.Heading
        }
        Repeater {
            model: tab.note.exchanges
            QuestionCard {
                required property var modelData
                width: column.width
                question: modelData.question
                answer: modelData.answer
                onOpenLink: (url) => tab.note.openLink(url)
            }
        }
        NoteWorking {
            visible: tab.note.asking
            text: "Thinking…"
        }
    }
}
