import QtQuick
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// A symbolic icon from the bundled set, drawn in one colour at a size in pixels.
Image {
    id: symbol

    required property string name
    property color color: Ui.Palette.ink
    property int size: 13

    width: size
    height: size
    sourceSize: Qt.size(size, size)
    source: "image://symbol/" + name + "/" + color.toString().slice(1)
    fillMode: Image.PreserveAspectFit
    smooth: true
}
