import QtQuick
import QtQuick.Controls.Basic
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// One note on the notes card: title, date and length, the summary's first line, the
// recording mark and a chevron. A click anywhere on it opens the note.
Item {
    id: row
    objectName: "noteRow"

    required property int index
    required property string noteId
    required property string title
    required property string meta
    required property string summaryLine
    required property bool recording
    property bool last: false
    property real columnX: 40
    property real columnWidth: 700
    readonly property real ruleHeight: index === 0 ? 0 : 1

    signal open(string noteId)

    implicitHeight: ruleHeight + Math.max(texts.implicitHeight, 16) + 28

    CardSegment {
        x: row.columnX
        width: row.columnWidth
        height: row.height
        first: row.index === 0
        last: row.last
    }
    Rule {
        x: row.columnX
        width: row.columnWidth
        visible: row.index > 0
        inset: 18
    }
    Item {
        objectName: "rowArea"
        x: row.columnX
        y: row.ruleHeight
        width: row.columnWidth
        height: row.height - row.ruleHeight
        TapHandler {
            onTapped: row.open(row.noteId)
        }
        Accessible.role: Accessible.Button
        Accessible.name: row.title
        Accessible.description: row.meta
        Accessible.focusable: true
        Accessible.onPressAction: row.open(row.noteId)
    }
    Column {
        id: texts
        x: row.columnX + 18
        y: row.ruleHeight + 14
        width: Math.max(0, trailing.x - 14 - x)
        spacing: 4

        Label {
            objectName: "noteTitle"
            width: parent.width
            text: row.title
            textFormat: Text.PlainText
            // A long title wraps over as many lines as it needs.
            wrapMode: Text.Wrap
            font.family: Fonts.text
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: Ui.Palette.ink
        }
        Label {
            objectName: "meta"
            width: parent.width
            text: row.meta
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.family: Fonts.text
            font.pixelSize: 12
            color: Ui.Palette.muted
        }
        Label {
            objectName: "summaryLine"
            width: parent.width
            visible: row.summaryLine.length > 0
            text: row.summaryLine
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideRight
            font.family: Fonts.text
            font.pixelSize: 13
            color: Ui.Palette.muted
        }
    }
    Row {
        id: trailing
        x: row.columnX + row.columnWidth - 18 - width
        y: row.ruleHeight + (row.height - row.ruleHeight - height) / 2
        spacing: 14

        Row {
            objectName: "recordingMark"
            visible: row.recording
            spacing: 6
            anchors.verticalCenter: parent.verticalCenter

            Rectangle {
                width: 8
                height: 8
                radius: 4
                color: Ui.Palette.record
                anchors.verticalCenter: parent.verticalCenter
            }
            Label {
                text: "Recording"
                font.family: Fonts.text
                font.pixelSize: 12
                font.weight: Font.Medium
                color: Ui.Palette.ink
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Symbol {
            objectName: "chevron"
            width: 12
            height: 12
            name: "go-next"
            color: Ui.Palette.muted
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
