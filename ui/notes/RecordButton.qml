import QtQuick
import QtQuick.Controls.Basic
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// Record, Resume or Stop for the page's note; off while another note records or while the
// start or stop it asked for still runs.
QuietButton {
    id: control
    objectName: "recordButton"

    required property NotePageModel note
    readonly property bool stops: note.recordingHere

    text: stops ? "Stop" : note.hasSegments ? "Resume" : "Record"
    enabled: !note.recordBusy && (stops || !note.recordingElsewhere)
    opacity: enabled ? 1 : 0.5
    hoverEnabled: true
    onClicked: stops ? note.stop() : note.record()

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: 28
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 9
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: control.stops ? 11 : 10
                height: width
                radius: control.stops ? 2.5 : 5
                color: Ui.Palette.record
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: control.text
                font: control.font
                color: control.labelColor
                textFormat: Text.PlainText
            }
        }
    }

    ToolTip.text: "Another note is recording"
    ToolTip.visible: hovered && !stops && note.recordingElsewhere
    ToolTip.delay: 600
}
