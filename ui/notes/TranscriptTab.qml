import QtQuick
import QtQuick.Controls.Basic
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// The transcript: the running time, the paragraphs per speaker, the words not yet final.
// A lazy list, so an hour's transcript builds only what is on screen; while the note records
// it follows each new segment to the end.
ListView {
    id: list
    objectName: "transcript"

    required property Ui.WindowContext window
    required property string noteId

    readonly property real columnWidth: Math.max(0, Math.min(width, 820) - 80)
    // At the page's left edge, as the header and the tabs are, however wide the window.
    readonly property real columnX: 40

    TranscriptModel {
        id: transcript
        window: list.window
        noteId: list.noteId
        onGrew: list.positionViewAtEnd()
    }

    model: transcript
    clip: true
    spacing: 16
    boundsBehavior: Flickable.StopAtBounds
    reuseItems: false
    Accessible.name: "Transcript"
    ScrollBar.vertical: ScrollBar {
        policy: ScrollBar.AsNeeded
    }

    header: Item {
        width: list.width
        height: timeBar.y + timeBar.height + (empty.visible ? empty.height : 0) + 16

        Rectangle {
            id: timeBar
            objectName: "timeBar"
            x: list.columnX
            y: 22
            width: list.columnWidth
            height: Math.max(clockLabel.implicitHeight, copyButton.height) + 24
            radius: 10
            color: Ui.Palette.card
            border.width: 1
            border.color: Ui.Palette.line

            Symbol {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 13
                height: 13
                name: "preferences-system-time"
                color: Ui.Palette.muted
            }
            Label {
                id: clockLabel
                objectName: "runningTime"
                x: 16 + 13 + 8
                anchors.verticalCenter: parent.verticalCenter
                text: transcript.runningTime
                textFormat: Text.PlainText
                font.family: Fonts.digits
                font.pixelSize: 13
                font.weight: Font.Medium
                color: Ui.Palette.muted
            }
            PlainIconButton {
                id: copyButton
                objectName: "copyTranscript"
                x: parent.width - 16 - width
                anchors.verticalCenter: parent.verticalCenter
                symbol: "edit-copy"
                tooltip: "Copy transcript"
                enabled: transcript.hasSegments
                onClicked: transcript.copy()
            }
        }
        Label {
            id: empty
            objectName: "emptyTranscript"
            visible: text.length > 0
            x: list.columnX
            y: timeBar.y + timeBar.height + 16
            width: list.columnWidth
            topPadding: 50
            horizontalAlignment: Text.AlignHCenter
            text: transcript.emptyText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Fonts.text
            font.pixelSize: 15
            font.italic: true
            color: Ui.Palette.muted
        }
    }

    delegate: Column {
        id: paragraph
        objectName: "paragraph"

        required property string speaker
        required property string clock
        required property string paragraphText

        x: list.columnX
        width: list.columnWidth
        spacing: 5

        Label {
            objectName: "speaker"
            visible: transcript.bothSpeakers
            text: paragraph.speaker + "  " + paragraph.clock
            textFormat: Text.PlainText
            font.family: Fonts.text
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: Ui.Palette.muted
        }
        TextEdit {
            id: paragraphText
            objectName: "paragraphText"
            width: parent.width
            readOnly: true
            selectByMouse: true
            text: paragraph.paragraphText
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            font.family: Fonts.text
            font.pixelSize: 15
            color: Ui.Palette.ink
            selectionColor: palette.highlight
            selectedTextColor: Ui.Palette.ink
            // A bare TextEdit is not in the accessibility tree unless it says what it is.
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            TextLineSpacing {
                target: paragraphText
                spacing: 4
            }
        }
    }

    footer: Item {
        width: list.width
        height: (pending.visible ? pending.height + 16 : 0) + 1 + 22

        TextEdit {
            id: pending
            objectName: "volatileText"
            visible: transcript.volatileText.length > 0
            x: list.columnX
            y: 16
            width: list.columnWidth
            readOnly: true
            selectByMouse: true
            text: transcript.volatileText
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            font.family: Fonts.text
            font.pixelSize: 15
            color: Ui.Palette.muted
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            TextLineSpacing {
                target: pending
                spacing: 4
            }
        }
        // What the list follows to while the note records.
        Item {
            objectName: "end"
            y: pending.visible ? pending.y + pending.height : 0
            width: 1
            height: 1
        }
    }
}
