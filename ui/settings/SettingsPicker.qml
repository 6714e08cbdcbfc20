import QtQuick
import QtQuick.Controls.Basic
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// A labelled picker over a stored value. An index of -1 (a value no option names) shows the
// stored text and writes nothing until the user picks an option.
SettingsRow {
    id: picker

    property var options: []
    property int index: -1
    property string stored
    signal picked(int index)

    width: parent ? parent.width : 0

    ComboBox {
        id: box
        objectName: "picker"
        // As wide as the widest option (or the stored text) needs, within 160 and 60 % of the row.
        readonly property real widestText: {
            let widest = metrics.advanceWidth(picker.stored)
            for (const o of picker.options)
                widest = Math.max(widest, metrics.advanceWidth(o))
            return Math.ceil(widest)
        }
        width: Math.min(Math.max(widestText + leftPadding + rightPadding, 160), picker.width * 0.6)
        leftPadding: 14
        rightPadding: 14 + indicator.width + 6
        topPadding: 6
        bottomPadding: 6
        model: picker.options
        currentIndex: picker.index
        displayText: currentIndex < 0 ? picker.stored : currentText
        font.family: Fonts.text
        font.pixelSize: 13
        onActivated: (chosen) => {
            picker.picked(chosen);
            currentIndex = Qt.binding(() => picker.index);
        }

        // The palette's capsule, as the quiet buttons are; a label too long for it ends in an
        // ellipsis rather than being cut mid-word.
        background: Rectangle {
            implicitHeight: 30
            radius: height / 2
            color: box.down ? Ui.Palette.selection : Ui.Palette.card
            border.width: 1
            border.color: Ui.Palette.line
        }
        contentItem: Text {
            text: box.displayText
            font: box.font
            color: Ui.Palette.ink
            textFormat: Text.PlainText
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        indicator: Symbol {
            x: box.width - width - 14
            y: (box.height - height) / 2
            width: 11
            height: 11
            rotation: 90
            name: "go-next"
            color: Ui.Palette.muted
        }
        popup: Popup {
            y: box.height + 4
            // Kept inside the window: a picker near its bottom opens upwards.
            margins: 8
            // Wide enough for every option where the window allows, from the picker's right edge.
            width: Math.max(box.width, box.widestText + 30)
            x: box.width - width
            implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
            padding: 5
            contentItem: ListView {
                clip: true
                implicitHeight: contentHeight
                model: box.popup.visible ? box.delegateModel : null
                currentIndex: box.highlightedIndex
            }
            background: Rectangle {
                radius: 10
                color: Ui.Palette.panel
                border.width: 1
                border.color: Ui.Palette.line
            }
        }
        delegate: ItemDelegate {
            required property int index
            required property string modelData

            width: box.popup.width - 10
            leftPadding: 10
            rightPadding: 10
            text: modelData
            font: box.font
            highlighted: box.highlightedIndex === index
            contentItem: Text {
                text: modelData
                font: box.font
                color: Ui.Palette.ink
                textFormat: Text.PlainText
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
            background: Rectangle {
                radius: 6
                color: parent.highlighted || parent.down ? Ui.Palette.selection : "transparent"
            }
            Accessible.name: text
            // Qt 6.4 answers an assistive Press without clicking.
            Accessible.onPressAction: clicked()
        }
        Accessible.name: picker.label
        Accessible.onPressAction: popup.open()

        FontMetrics {
            id: metrics
            font: box.font
        }
    }
}
