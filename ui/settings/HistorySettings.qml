import QtQuick
import QtQuick.Controls.Basic
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// The History section: keeping new dictations, the count and clearing after a confirmation
// (the dialog belongs to the page).
SettingsSection {
    id: history

    required property Ui.WindowContext window
    required property SettingsModel settings
    readonly property alias model: historyModel
    signal clearRequested()

    title: "History"

    HistorySettingsModel {
        id: historyModel
        window: history.window
    }

    SettingsToggle {
        objectName: "keepHistory"
        label: "Keep dictation history on this computer"
        checked: history.settings.keepHistory
        onToggled: (on) => history.settings.toggleKeepHistory(on)
    }
    Rule {
        width: history.width
        inset: 14
    }
    SettingsRow {
        width: history.width
        label: historyModel.countText
        labelColor: Ui.Palette.muted

        QuietButton {
            objectName: "clearHistory"
            text: "Clear history…"
            enabled: historyModel.count > 0
            onClicked: history.clearRequested()
        }
    }
}
