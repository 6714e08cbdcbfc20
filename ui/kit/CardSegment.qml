import QtQuick
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// The part of a card behind one row of a lazy list: only the first row draws the top
// corners and only the last the bottom ones, so consecutive rows read as one card.
Item {
    id: segment

    property bool first: true
    property bool last: true
    property real radius: 14

    clip: true

    Rectangle {
        y: segment.first ? 0 : -segment.radius - 2
        width: parent.width
        height: parent.height - y + (segment.last ? 0 : segment.radius + 2)
        radius: segment.radius
        color: Ui.Palette.card
        border.width: 1
        border.color: Ui.Palette.line
    }
}
