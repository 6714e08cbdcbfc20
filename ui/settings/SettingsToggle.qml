import QtQuick
import QtQuick.Controls.Basic
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// A labelled switch. It shows `checked` and reports only the user's own flips: the owner
// decides, and the switch shows what the owner holds afterwards.
SettingsRow {
    id: root

    property bool checked
    signal toggled(bool on)

    width: parent ? parent.width : 0

    Switch {
        id: control
        objectName: "switch"
        checked: root.checked
        padding: 0
        onToggled: {
            root.toggled(checked);
            // The owner's value again, even when it did not change.
            checked = Qt.binding(() => root.checked);
        }
        Accessible.name: root.label
        // Qt 6.4 answers an assistive action without flipping the switch.
        Accessible.onToggleAction: flip()
        Accessible.onPressAction: flip()

        function flip() {
            toggle();
            toggled();
        }
    }
}
