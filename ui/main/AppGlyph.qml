import QtQuick
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// The program's symbol drawn at any size: a rounded square with three bars cut out of it
// (the bars are drawn in the colour behind the symbol).
Item {
    id: glyph

    property color color: Ui.Palette.ink
    property color cutColor: Ui.Palette.paper
    readonly property real unit: width / 18

    implicitWidth: 18
    implicitHeight: 18

    Rectangle {
        x: 2 * glyph.unit
        y: 2 * glyph.unit
        width: 14 * glyph.unit
        height: 14 * glyph.unit
        radius: 4 * glyph.unit
        color: glyph.color
    }
    Repeater {
        // x, top, height in the 18 x 18 box
        model: [[4.5, 6.5, 5], [8, 4.5, 9], [11.5, 6, 6]]
        delegate: Rectangle {
            required property var modelData
            x: modelData[0] * glyph.unit
            y: modelData[1] * glyph.unit
            width: 2 * glyph.unit
            height: modelData[2] * glyph.unit
            radius: glyph.unit
            color: glyph.cutColor
        }
    }
}
