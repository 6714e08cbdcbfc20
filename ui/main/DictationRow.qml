import QtQuick
import QtQuick.Controls.Basic
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// One dictation on its day's card: time, text, application; a click shows all of it.
Item {
    id: row
    objectName: "dictationRow"

    required property int index
    required property string time
    required property string entryText
    required property string entryRaw
    required property string appName
    required property bool isCommand
    required property bool differs
    required property bool expanded
    required property bool copied
    property real columnX: 40
    property real columnWidth: 700
    // At least 42, wider where the locale's clock needs it ("10:50 PM" on one line).
    property real timeWidth: 42
    readonly property real textX: 18 + timeWidth + 14
    readonly property bool firstOfDay: ListView.previousSection !== ListView.section
    readonly property bool lastOfDay: ListView.nextSection !== ListView.section
    readonly property real ruleHeight: firstOfDay ? 0 : 1

    signal toggle(int row)
    signal copy(int row)

    implicitHeight: ruleHeight + Math.max(texts.implicitHeight, timeLabel.implicitHeight, 24) + 28

    CardSegment {
        x: row.columnX
        width: row.columnWidth
        height: row.height
        first: row.firstOfDay
        last: row.lastOfDay
    }
    Rule {
        x: row.columnX
        width: row.columnWidth
        visible: !row.firstOfDay
        inset: row.textX
    }
    // Takes every click on the row but the copy button's; a drag still selects text below.
    Item {
        objectName: "rowArea"
        x: row.columnX
        y: row.ruleHeight
        width: row.columnWidth
        height: row.height - row.ruleHeight
        z: 1
        TapHandler {
            onTapped: row.toggle(row.index)
        }
        Accessible.role: Accessible.Button
        Accessible.name: row.entryText
        Accessible.description: row.expanded ? "Show less" : "Show all"
        Accessible.focusable: true
        Accessible.onPressAction: row.toggle(row.index)
    }
    Label {
        id: timeLabel
        objectName: "time"
        x: row.columnX + 18
        y: row.ruleHeight + 14
        width: row.timeWidth
        text: row.time
        textFormat: Text.PlainText
        font.family: Fonts.digits
        font.pixelSize: 13
        color: Ui.Palette.muted
    }
    Column {
        id: texts
        x: row.columnX + row.textX
        y: row.ruleHeight + 14
        // The row's padding, the gap of at least 12 and the copy button take the rest.
        width: Math.max(0, row.columnWidth - row.textX - 12 - 24 - 18)
        spacing: 4

        // Two lines, still selectable: a TextEdit has no line limit or elision of its own, so it
        // is cut after its second line and an ellipsis is laid over that line's end.
        Item {
            id: collapsedFrame
            objectName: "text"
            width: parent.width
            visible: !row.expanded
            readonly property bool truncated: collapsed.lineCount > 2
            readonly property real lineHeight: collapsed.lineCount > 0 ? collapsed.contentHeight / collapsed.lineCount : 0
            implicitHeight: truncated ? Math.ceil(2 * lineHeight) : collapsed.implicitHeight
            clip: truncated

            TextEdit {
                id: collapsed
                width: parent.width
                readOnly: true
                selectByMouse: true
                text: row.entryText
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                font.family: Fonts.text
                font.pixelSize: 14
                color: Ui.Palette.ink
                selectionColor: palette.highlight
                selectedTextColor: Ui.Palette.ink
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            // The cut word fades out under the ellipsis.
            Rectangle {
                visible: collapsedFrame.truncated
                anchors.right: parent.right
                y: collapsedFrame.lineHeight
                width: ellipsis.implicitWidth + 28
                height: collapsedFrame.lineHeight
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Qt.rgba(Ui.Palette.card.r, Ui.Palette.card.g, Ui.Palette.card.b, 0) }
                    GradientStop { position: 0.6; color: Ui.Palette.card }
                }
                Text {
                    id: ellipsis
                    anchors.right: parent.right
                    text: "\u2026"
                    font: collapsed.font
                    color: Ui.Palette.ink
                }
            }
        }
        TextEdit {
            objectName: "fullText"
            width: parent.width
            visible: row.expanded
            readOnly: true
            selectByMouse: true
            text: row.entryText
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            font.family: Fonts.text
            font.pixelSize: 14
            color: Ui.Palette.ink
            selectionColor: palette.highlight
            selectedTextColor: Ui.Palette.ink
            // A bare TextEdit is not in the accessibility tree unless it says what it is.
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Label {
            objectName: "app"
            width: parent.width
            text: row.appName + (row.isCommand ? ", voice command" : "")
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.family: Fonts.text
            font.pixelSize: 12
            color: Ui.Palette.muted
        }
        TextEdit {
            objectName: "heard"
            width: parent.width
            visible: row.expanded && row.differs
            topPadding: 4
            readOnly: true
            selectByMouse: true
            text: "Heard: " + row.entryRaw
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            font.family: Fonts.text
            font.pixelSize: 12
            color: Ui.Palette.muted
            selectionColor: palette.highlight
            selectedTextColor: Ui.Palette.ink
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    PlainIconButton {
        objectName: "copy"
        x: row.columnX + row.columnWidth - 18 - width
        y: row.ruleHeight + 14
        z: 2
        tooltip: "Copy"
        symbol: row.copied ? "object-select" : "edit-copy"
        symbolColor: row.copied ? Ui.Palette.ok : Ui.Palette.muted
        onClicked: row.copy(row.index)
    }
}
