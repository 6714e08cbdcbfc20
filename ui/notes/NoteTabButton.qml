import QtQuick
import QtQuick.Templates as T
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// A tab of the note page: its title, a live dot while recording, and an underline that is
// always there (transparent unless selected), so the label never changes height.
T.AbstractButton {
    id: control

    property bool selected: false
    property bool live: false

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight
    padding: 0

    contentItem: Column {
        id: label
        spacing: 10
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 7
            Rectangle {
                objectName: "liveDot"
                visible: control.live
                anchors.verticalCenter: parent.verticalCenter
                width: 7
                height: 7
                radius: 3.5
                color: Ui.Palette.record
            }
            Text {
                text: control.text
                textFormat: Text.PlainText
                font.family: Fonts.text
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: control.selected ? Ui.Palette.ink : Ui.Palette.muted
            }
        }
        Rectangle {
            objectName: "underline"
            width: label.width
            height: 2
            color: control.selected ? Ui.Palette.ink : "transparent"
        }
    }

    Accessible.role: Accessible.PageTab
    Accessible.name: text
    Accessible.selected: selected
    // Qt 6.4 would read it as a push button (AssistiveControl).
    readonly property int assistiveRole: Accessible.PageTab
    readonly property bool assistiveSelected: selected
    // Qt 6.4 answers an assistive Press without clicking.
    Accessible.onPressAction: control.clicked()
}
