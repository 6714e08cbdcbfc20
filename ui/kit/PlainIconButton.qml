import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// A button with no frame or fill of its own: a symbol centred in a box, with a tooltip.
T.AbstractButton {
    id: control

    property string symbol
    property color symbolColor: Ui.Palette.muted
    property int symbolSize: 13
    property string tooltip

    implicitWidth: 24
    implicitHeight: 24
    hoverEnabled: true
    // Dimmed as the capsule buttons are.
    opacity: enabled ? 1 : 0.4

    contentItem: Item {
        Symbol {
            anchors.centerIn: parent
            width: control.symbolSize
            height: control.symbolSize
            name: control.symbol
            color: control.symbolColor
        }
    }

    ToolTip.text: tooltip
    ToolTip.visible: hovered && tooltip.length > 0
    ToolTip.delay: 600

    Accessible.role: Accessible.Button
    // Read as this role, and as disabled while disabled (AssistiveControl).
    readonly property int assistiveRole: Accessible.Button
    Accessible.name: tooltip
    // Qt 6.4 answers an assistive Press without clicking.
    // Qt 6.4 reports a disabled button as enabled over AT-SPI and would still run its press.
    Accessible.onPressAction: if (control.enabled) control.clicked()
}
