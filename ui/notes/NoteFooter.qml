import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// Under every tab: the last note message, the reminder, the record button and the question field.
Column {
    id: footer

    required property NotePageModel note

    leftPadding: 40
    rightPadding: 40
    topPadding: 16
    bottomPadding: 16
    spacing: 10
    readonly property real innerWidth: Math.max(0, width - 80)

    Label {
        objectName: "noteError"
        visible: footer.note.noteError.length > 0
        width: footer.innerWidth
        horizontalAlignment: Text.AlignHCenter
        text: footer.note.noteError
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.family: Fonts.text
        font.pixelSize: 13
        color: Ui.Palette.error
    }
    Label {
        width: footer.innerWidth
        horizontalAlignment: Text.AlignHCenter
        text: "Ask people before you record them."
        font.family: Fonts.text
        font.pixelSize: 12
        color: Ui.Palette.muted
    }
    RowLayout {
        width: footer.innerWidth
        spacing: 12

        RecordButton {
            note: footer.note
        }
        Rectangle {
            id: capsule
            objectName: "questionField"
            Layout.fillWidth: true
            implicitHeight: 44
            radius: 22
            color: Ui.Palette.card
            border.width: 1
            border.color: Ui.Palette.line
            enabled: footer.note.hasMaterial || footer.note.recordingHere
            opacity: enabled ? 1 : 0.4

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 18
                anchors.rightMargin: 6
                spacing: 8
                TextField {
                    id: question
                    objectName: "question"
                    Layout.fillWidth: true
                    padding: 0
                    leftPadding: 0
                    rightPadding: 0
                    background: null
                    placeholderText: "Ask anything"
                    placeholderTextColor: Ui.Palette.muted
                    color: Ui.Palette.ink
                    font.family: Fonts.text
                    font.pixelSize: 14
                    selectByMouse: true
                    Accessible.name: "Ask anything"
                    onAccepted: if (footer.note.send(text)) text = ""
                }
                QuietButton {
                    objectName: "whatDidIMiss"
                    visible: footer.note.recordingHere
                    text: "What did I miss?"
                    onClicked: if (footer.note.send(text)) question.text = ""
                }
            }
        }
    }
}
