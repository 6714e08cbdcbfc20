import QtQuick
import QtQuick.Controls.Basic
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// The note page's header: back and more buttons, the title, the chips and the tab bar.
Column {
    id: header

    required property NotePageModel note
    signal deleteRequested

    leftPadding: 40
    rightPadding: 40
    topPadding: 18
    spacing: 0
    readonly property real innerWidth: Math.max(0, width - 80)

    Item {
        width: header.innerWidth
        height: 30

        NoteIconButton {
            id: back
            objectName: "back"
            symbol: "go-previous"
            framed: true
            tooltip: "All notes"
            onClicked: header.note.back()
        }
        NoteIconButton {
            id: more
            objectName: "more"
            anchors.right: parent.right
            symbol: "view-more"
            accessibleName: "More"
            onClicked: menu.open()

            Menu {
                id: menu
                y: more.height + 4
                x: more.width - width
                padding: 5
                background: Rectangle {
                    implicitWidth: 190
                    radius: 10
                    color: Ui.Palette.panel
                    border.width: 1
                    border.color: Ui.Palette.line
                }

                NoteMenuItem {
                    text: "Copy transcript"
                    enabled: header.note.hasSegments
                    onTriggered: header.note.copyTranscript()
                }
                NoteMenuItem {
                    text: "Copy summary"
                    enabled: header.note.summary.length > 0
                    onTriggered: header.note.copySummary()
                }
                MenuSeparator {
                    topPadding: 4
                    bottomPadding: 4
                    contentItem: Rectangle {
                        implicitHeight: 1
                        color: Ui.Palette.line
                    }
                }
                NoteMenuItem {
                    text: "Delete note…"
                    enabled: !header.note.recordingHere
                    onTriggered: header.deleteRequested()
                }
            }
        }
    }
    Item {
        width: 1
        height: 18
    }
    TextField {
        id: titleField
        objectName: "titleField"
        width: header.innerWidth
        // The style adds 4 px at the sides even with no padding: the title starts where the
        // back button and the chips do.
        padding: 0
        leftPadding: 0
        rightPadding: 0
        background: null
        placeholderText: "New note"
        placeholderTextColor: Ui.Palette.muted
        color: Ui.Palette.ink
        font.family: Fonts.rounded
        font.pixelSize: 32
        font.bold: true
        selectByMouse: true
        Accessible.name: "Title"
        Component.onCompleted: text = header.note.title
        onTextChanged: if (text !== header.note.title) header.note.setTitle(text)

        // Only a change made elsewhere is written in; our own saves come back equal, so the
        // cursor, the selection and a composition in progress survive a live save.
        Connections {
            target: header.note
            function onTitleChanged() {
                if (titleField.text !== header.note.title && !titleField.inputMethodComposing)
                    titleField.text = header.note.title
            }
        }
    }
    Item {
        width: 1
        height: 10
    }
    Row {
        spacing: 8
        NoteChip {
            objectName: "dateChip"
            text: header.note.dateText
        }
        NoteChip {
            objectName: "lengthChip"
            visible: header.note.lengthText.length > 0
            text: header.note.lengthText
            symbol: "preferences-system-time"
        }
    }
    Item {
        width: 1
        height: 22
    }
    Row {
        objectName: "tabBar"
        spacing: 26
        NoteTabButton {
            text: "My notes"
            selected: header.note.tab === 0
            onClicked: header.note.tab = 0
        }
        NoteTabButton {
            text: "Transcript"
            live: header.note.recordingHere
            selected: header.note.tab === 1
            onClicked: header.note.tab = 1
        }
        NoteTabButton {
            text: "Summary"
            selected: header.note.tab === 2
            onClicked: header.note.tab = 2
        }
    }
}
