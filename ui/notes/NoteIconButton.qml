import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// A 30 px symbol button of the note page's header, on a framed card or bare.
T.AbstractButton {
    id: control

    property string symbol
    property bool framed: false
    property string tooltip
    property string accessibleName: tooltip

    implicitWidth: 30
    implicitHeight: 30
    hoverEnabled: true

    background: Rectangle {
        visible: control.framed
        radius: 8
        color: control.down ? Ui.Palette.selection : Ui.Palette.card
        border.width: 1
        border.color: Ui.Palette.line
    }
    contentItem: Item {
        Symbol {
            anchors.centerIn: parent
            width: 14
            height: 14
            name: control.symbol
            color: Ui.Palette.ink
        }
    }

    ToolTip.text: tooltip
    ToolTip.visible: hovered && tooltip.length > 0
    ToolTip.delay: 600

    Accessible.role: Accessible.Button
    // Read as this role, and as disabled while disabled (AssistiveControl).
    readonly property int assistiveRole: Accessible.Button
    Accessible.name: accessibleName
    // Qt 6.4 answers an assistive Press without clicking.
    Accessible.onPressAction: control.clicked()
}
