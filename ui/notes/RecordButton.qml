import QtQuick
import QtQuick.Controls.Basic
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// Record, Resume or Stop for the page's note; off while another note records or while the
// start or stop it asked for still runs. A disabled button takes no hover: the tooltip that
// says why is watched from this frame.
Item {
    id: frame
    objectName: "recordButton"

    required property NotePageModel note
    readonly property bool stops: note.recordingHere
    readonly property string tooltip: !stops && note.recordingElsewhere ? "Another note is recording" : ""

    implicitWidth: control.implicitWidth
    implicitHeight: control.implicitHeight

    HoverHandler {
        id: hover
    }

    QuietButton {
        id: control
        objectName: "record"
        anchors.fill: parent

        text: frame.stops ? "Stop" : frame.note.hasSegments ? "Resume" : "Record"
        enabled: !frame.note.recordBusy && (frame.stops || !frame.note.recordingElsewhere)
        onClicked: frame.stops ? frame.note.stop() : frame.note.record()
        Accessible.description: frame.tooltip

        contentItem: Item {
            implicitWidth: row.implicitWidth
            implicitHeight: 28
            Row {
                id: row
                anchors.centerIn: parent
                spacing: 9
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: frame.stops ? 11 : 10
                    height: width
                    radius: frame.stops ? 2.5 : 5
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

        ToolTip.text: frame.tooltip
        ToolTip.visible: hover.hovered && frame.tooltip.length > 0
        ToolTip.delay: 600
    }
}
