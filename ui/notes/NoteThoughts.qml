import QtQuick
import QtQuick.Controls.Basic
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// The typed notes: an editor saved on every keystroke, with a hint while they are empty.
Item {
    id: tab

    required property NotePageModel note

    Flickable {
        id: scroller
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: width
        contentHeight: editor.implicitHeight
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AsNeeded
        }

        TextArea.flickable: TextArea {
            id: editor
            objectName: "thoughtsEditor"
            // 35 and the 5 px by which the platform's editors inset their text: the text starts
            // where the hint does.
            leftPadding: 40
            rightPadding: 40
            topPadding: 22
            bottomPadding: 22
            background: null
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            selectByMouse: true
            color: Ui.Palette.ink
            font.family: Fonts.text
            font.pixelSize: 15
            Accessible.name: "My notes"
            TextLineSpacing {
                target: editor
                spacing: 3
            }
            Component.onCompleted: text = tab.note.thoughts
            onTextChanged: if (text !== tab.note.thoughts) tab.note.setThoughts(text)

            // Only a change made elsewhere is written in: the cursor, the selection and a
            // composition in progress survive a live save.
            Connections {
                target: tab.note
                function onThoughtsChanged() {
                    if (editor.text !== tab.note.thoughts && !editor.inputMethodComposing)
                        editor.text = tab.note.thoughts
                }
            }
        }
    }
    Text {
        objectName: "thoughtsHint"
        visible: tab.note.thoughts.length === 0 && editor.preeditText.length === 0
        x: 40
        y: 22
        width: Math.max(0, tab.width - 80)
        text: "Type your own notes here. Vuro reads them when it writes the summary."
        wrapMode: Text.Wrap
        font.family: Fonts.text
        font.pixelSize: 15
        color: Ui.Palette.muted
    }
}
