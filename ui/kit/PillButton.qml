import QtQuick
import QtQuick.Templates as T
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// The primary button: paper-coloured label on an ink capsule, lighter while held down.
T.Button {
    id: control

    readonly property color labelColor: Ui.Palette.paper

    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: 16
    rightPadding: 16
    topPadding: 8
    bottomPadding: 8
    font.family: Fonts.text
    font.pixelSize: 13
    font.weight: Font.DemiBold
    // Every button kind looks disabled the same way: the whole capsule dimmed.
    opacity: enabled ? 1 : 0.4

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.labelColor
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        radius: height / 2
        color: Qt.rgba(Ui.Palette.ink.r, Ui.Palette.ink.g, Ui.Palette.ink.b, control.down ? 0.75 : 1)
    }

    Accessible.role: Accessible.Button
    // Read as this role, and as disabled while disabled (AssistiveControl).
    readonly property int assistiveRole: Accessible.Button
    Accessible.name: text
    // Qt 6.4 answers an assistive Press without clicking.
    // Qt 6.4 reports a disabled button as enabled over AT-SPI and would still run its press.
    Accessible.onPressAction: if (control.enabled) control.clicked()
}
