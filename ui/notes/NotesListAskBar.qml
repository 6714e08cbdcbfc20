import QtQuick
import QtQuick.Controls.Basic
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// The field below the list that asks across all notes: Return submits it, and it empties at
// once, so the question shows only in the answer card afterwards.
Item {
    id: bar

    property bool asking: false
    signal submit(string question)

    implicitHeight: 16 + 44 + 16
    height: implicitHeight

    Rectangle {
        id: capsule
        objectName: "askCapsule"
        width: Math.max(0, Math.min(bar.width - 80, 700))
        height: 44
        x: (bar.width - width) / 2
        y: 16
        radius: height / 2
        color: Ui.Palette.card
        border.width: 1
        border.color: Ui.Palette.line

        TextField {
            id: field
            objectName: "askField"
            x: 18
            width: parent.width - 36
            anchors.verticalCenter: parent.verticalCenter
            enabled: !bar.asking
            background: null
            leftPadding: 0
            rightPadding: 0
            font.family: Fonts.text
            font.pixelSize: 14
            color: Ui.Palette.ink
            placeholderText: "Ask across all your notes, like \"what did we decide about pricing?\""
            placeholderTextColor: Ui.Palette.muted
            selectionColor: palette.highlight
            selectedTextColor: Ui.Palette.ink
            Accessible.name: "Ask across all your notes"
            onAccepted: {
                const question = text
                text = ""
                bar.submit(question)
            }
        }
    }
}
