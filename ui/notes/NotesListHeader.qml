import QtQuick
import QtQuick.Controls.Basic
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// The top of the list page: title and "New note", the introduction, today's meetings and
// the answer to the last question across all notes.
Item {
    id: header

    required property NotesListPage page
    required property MeetingCardModel meetings
    property bool hasNotes: false
    property real columnX: 40
    property real columnWidth: 700

    // The notes card sits 26 px below; without notes the page's bottom padding follows.
    implicitHeight: 36 + column.implicitHeight + (hasNotes ? 26 : 0)

    Column {
        id: column
        x: header.columnX
        y: 36
        width: header.columnWidth

        Item {
            width: parent.width
            height: Math.max(title.height, newNote.y + newNote.height)

            Label {
                id: title
                objectName: "title"
                text: "Notes"
                font.family: Fonts.rounded
                font.pixelSize: 30
                font.weight: Font.Bold
                color: Ui.Palette.ink
            }
            PillButton {
                id: newNote
                objectName: "newNote"
                anchors.right: parent.right
                // On the title's first baseline.
                y: Math.max(0, title.baselineOffset - baselineOffset)
                text: "New note"
                enabled: !header.page.recording
                onClicked: header.page.newNote()
            }
        }
        Label {
            objectName: "introduction"
            width: parent.width
            topPadding: 6
            text: "Record a meeting or a thought. The transcript appears while people talk, and Vuro writes the summary when you stop."
            wrapMode: Text.Wrap
            font.family: Fonts.text
            font.pixelSize: 14
            color: Ui.Palette.muted
        }
        MeetingCard {
            width: parent.width
            meetings: header.meetings
        }
        NotesListAnswer {
            width: parent.width
            visible: header.page.answerShown
            page: header.page
        }
    }
}
