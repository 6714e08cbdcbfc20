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
        width: Math.min(Math.max(implicitWidth, 160), picker.width * 0.6)
        implicitContentWidthPolicy: ComboBox.WidestText
        model: picker.options
        currentIndex: picker.index
        displayText: currentIndex < 0 ? picker.stored : currentText
        font.family: Fonts.text
        font.pixelSize: 13
        onActivated: (chosen) => {
            picker.picked(chosen);
            currentIndex = Qt.binding(() => picker.index);
        }
        delegate: ItemDelegate {
            required property int index
            required property string modelData

            width: box.width
            text: modelData
            font: box.font
            highlighted: box.highlightedIndex === index
            Accessible.name: text
            // Qt 6.4 answers an assistive Press without clicking.
            Accessible.onPressAction: clicked()
        }
        Accessible.name: picker.label
        Accessible.onPressAction: popup.open()
    }
}
