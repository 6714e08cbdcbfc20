import QtQuick
import QtQuick.Controls.Basic
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// One group of the settings form: its header above a card of rows.
Column {
    id: section

    property string title
    // Rows that bring their own look (the sign-in panel): no card behind them.
    property bool plain: false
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
        color: section.plain ? "transparent" : Ui.Palette.card
        border.width: section.plain ? 0 : 1
    }
}
