import QtQuick
import QtQuick.Templates as T
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// One section of the sidebar: symbol and title over the whole row, which takes the clicks;
// the selected one sits on the selection colour.
T.AbstractButton {
    id: control

    property string symbol
    property bool selected: false

    implicitHeight: 38
    leftPadding: 10
    rightPadding: 10
    font.family: Fonts.text
    font.pixelSize: 15
    font.weight: selected ? Font.DemiBold : Font.Medium

    contentItem: Row {
        spacing: 12
        Item {
            width: 22
            height: parent.height
            Symbol {
                anchors.centerIn: parent
                width: 16
                height: 16
                name: control.symbol
                color: Ui.Palette.ink
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font: control.font
            color: Ui.Palette.ink
            textFormat: Text.PlainText
        }
    }
    background: Rectangle {
        radius: 10
        color: control.selected ? Ui.Palette.selection : "transparent"
    }

    Accessible.role: Accessible.Button
    // Read as this role, and as disabled while disabled (AssistiveControl).
    readonly property int assistiveRole: Accessible.Button
    Accessible.name: text
    Accessible.selected: selected
    // Qt 6.4 answers an assistive Press without clicking.
    Accessible.onPressAction: control.clicked()
}
