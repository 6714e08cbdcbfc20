import QtQuick
import QtQuick.Controls.Basic
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// One group of the settings form: its header above a card of rows.
Column {
    id: section

    property string title
    default property alias rows: card.rows

    spacing: 6

    Label {
        visible: section.title.length > 0
        x: 14
        text: section.title
        textFormat: Text.PlainText
        font.family: Fonts.text
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: Ui.Palette.muted
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Card {
        id: card
        width: section.width
    }
}
