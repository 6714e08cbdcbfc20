import QtQuick
import QtQuick.Controls.Basic
import Vuro.Ui as Ui

// Until its rows are built the page shows its title.
Item {
    id: page
    required property Ui.WindowContext window

    Label {
        x: 40
        y: 36
        text: "Sign in"
        color: Ui.Palette.ink
        font.family: Ui.Fonts.rounded
        font.pixelSize: 30
        font.bold: true
    }
}
