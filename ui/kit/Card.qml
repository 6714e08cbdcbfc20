import QtQuick
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// A card: rows on the card colour in a rounded rectangle with a hairline outline.
Rectangle {
    default property alias rows: column.data
    property alias spacing: column.spacing

    implicitHeight: column.implicitHeight
    radius: 14
    color: Ui.Palette.card
    border.width: 1
    border.color: Ui.Palette.line

    Column {
        id: column
        width: parent.width
    }
}
