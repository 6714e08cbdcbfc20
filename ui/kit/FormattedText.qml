import QtQuick
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// Service-written text with inline Markdown, selectable; opens only http, https and mailto.
TextEdit {
    id: view

    required property string markdown
    // Extra space between lines, in px.
    property real lineSpacing: 0
    signal openLink(string url)

    readOnly: true
    selectByMouse: true
    wrapMode: TextEdit.Wrap
    textFormat: TextEdit.RichText
    text: Inline.format(markdown)
    color: Ui.Palette.ink
    font.family: Fonts.text
    font.pixelSize: 14
    onLinkActivated: (link) => {
        if (Inline.openable(link))
            view.openLink(link)
    }

    TextLineSpacing {
        target: view
        spacing: view.lineSpacing
    }

    Accessible.role: Accessible.StaticText
    // Read out as shown, without the Markdown marks.
    Accessible.name: view.getText(0, view.length)
}
