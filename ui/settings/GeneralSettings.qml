import QtQuick
import QtQuick.Controls.Basic
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// The General section: opening Vuro at login.
SettingsSection {
    id: general

    required property Ui.WindowContext window

    title: "General"

    GeneralSettingsModel {
        id: generalModel
        window: general.window
    }

    SettingsToggle {
        objectName: "openAtLogin"
        label: "Open Vuro at login"
        checked: generalModel.openAtLogin
        onToggled: (on) => generalModel.setOpenAtLogin(on)
    }
    SettingsNote {
        objectName: "loginError"
        visible: generalModel.loginError.length > 0
        text: generalModel.loginError
    }
}
