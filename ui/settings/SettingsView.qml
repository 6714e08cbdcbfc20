import QtQuick
import QtQuick.Controls.Basic
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// The settings page: one scrolling form of grouped sections, at most 680 px wide and centred.
// Its models are made here, so config.json is re-read and the permission poll starts each time
// the page is shown, and both end with it. Controls change settings only on the user's own
// actions; a reload or another page's change only redraws them.
Item {
    id: page

    required property Ui.WindowContext window

    SettingsModel {
        id: settings
        window: page.window
        // On screen: the window shown again counts as the page shown again.
        shown: page.Window.window !== null && page.Window.window.visible
    }

    Flickable {
        id: scroll
        objectName: "settingsScroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: form.height + 40
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AsNeeded
        }

        Column {
            id: form
            objectName: "form"
            y: 20
            x: (scroll.width - width) / 2
            width: Math.max(0, Math.min(680, scroll.width - 40))
            spacing: 20

            SettingsSection {
                objectName: "account"
                width: form.width
                title: "Account"

                // A group like the others: the panel inset as their rows are.
                Item {
                    width: form.width
                    height: (signIn.implicitHeight > 0 ? signIn.implicitHeight
                                                       : signIn.childrenRect.y + signIn.childrenRect.height) + 24

                    SignInPanel {
                        id: signIn
                        objectName: "accountPanel"
                        x: 14
                        y: 12
                        width: parent.width - 28
                        window: page.window
                    }
                }
            }

            GeneralSettings {
                objectName: "general"
                width: form.width
                window: page.window
            }

            SettingsSection {
                objectName: "dictation"
                width: form.width
                title: "Dictation"

                SettingsPicker {
                    objectName: "hotkey"
                    label: "Dictation key"
                    options: settings.hotkeyLabels
                    index: settings.hotkeyIndex
                    stored: settings.hotkeyShown
                    onPicked: (index) => settings.pickHotkey(index)
                }
                SettingsNote {
                    objectName: "hotkeyUnseen"
                    visible: settings.hotkeyUnseen.length > 0
                    text: settings.hotkeyUnseen
                }
                SettingsPicker {
                    objectName: "commandHotkey"
                    label: "Voice command key"
                    options: settings.commandHotkeyLabels
                    index: settings.commandHotkeyIndex
                    stored: settings.commandHotkeyShown
                    onPicked: (index) => settings.pickCommandHotkey(index)
                }
                SettingsNote {
                    objectName: "commandHotkeyUnseen"
                    visible: settings.commandHotkeyUnseen.length > 0
                    text: settings.commandHotkeyUnseen
                }
                SettingsNote {
                    objectName: "sameKey"
                    visible: settings.sameKey
                    text: "Same key as dictation, so voice commands are off."
                }
                SettingsPicker {
                    objectName: "microphone"
                    label: "Microphone"
                    options: settings.microphoneLabels
                    index: settings.microphoneIndex
                    stored: settings.microphone
                    onPicked: (index) => settings.pickMicrophone(index)
                }
                SettingsPicker {
                    objectName: "speech"
                    label: "Speech recognition"
                    options: settings.speechLabels
                    index: settings.speechIndex
                    stored: settings.speech
                    onPicked: (index) => settings.pickSpeech(index)
                }
                Column {
                    objectName: "onDevice"
                    visible: settings.showOnDevice
                    width: form.width

                    SettingsRow {
                        width: form.width
                        label: "Language on this computer"

                        TextField {
                            objectName: "locale"
                            width: 160
                            height: 30
                            leftPadding: 12
                            rightPadding: 12
                            topPadding: 0
                            bottomPadding: 0
                            verticalAlignment: TextInput.AlignVCenter
                            text: settings.locale
                            color: Ui.Palette.ink
                            font.family: Fonts.text
                            font.pixelSize: 13
                            background: Rectangle {
                                radius: height / 2
                                color: Ui.Palette.panel
                                border.width: 1
                                border.color: Ui.Palette.line
                            }
                            onTextEdited: settings.editLocale(text)
                            Accessible.name: "Language on this computer"
                        }
                    }
                    SettingsNote {
                        text: "This computer's recognition, for example en-US or en-GB. It has no Bulgarian."
                    }
                    SettingsToggle {
                        objectName: "cleanup"
                        label: "Clean up with AI"
                        checked: settings.cleanup
                        onToggled: (on) => settings.toggleCleanup(on)
                    }
                    SettingsNote {
                        text: "The words go to the Vuro server to be cleaned up; the sound stays on this computer. Off: typed exactly as heard."
                    }
                }
                SettingsToggle {
                    objectName: "useAppContext"
                    label: "Read the app and the text around the cursor"
                    checked: settings.useAppContext
                    onToggled: (on) => settings.toggleUseAppContext(on)
                }
            }

            SettingsSection {
                objectName: "notes"
                width: form.width
                title: "Notes"

                SettingsToggle {
                    objectName: "recordCallAudio"
                    label: "Also record the other side of calls"
                    checked: settings.recordCallAudio
                    onToggled: (on) => settings.toggleRecordCallAudio(on)
                }
                SettingsNote {
                    text: "What this computer plays during a call (Zoom, Meet, Teams) becomes the \"Them\" side of the transcript. Use headphones: through speakers your microphone hears the call too."
                }
            }

            CalendarSettings {
                objectName: "calendar"
                width: form.width
                window: page.window
                settings: settings
            }

            HistorySettings {
                id: history
                objectName: "history"
                width: form.width
                window: page.window
                settings: settings
                onClearRequested: confirmClear.open()
            }

            NotesServerSettings {
                objectName: "notesServer"
                width: form.width
                window: page.window
            }

            SettingsSection {
                objectName: "permissions"
                width: form.width
                title: "Permissions"

                SettingsRow {
                    width: form.width
                    label: settings.permissionsReady ? "Microphone and Accessibility are on." : "Vuro is missing a permission."
                    labelColor: settings.permissionsReady ? Ui.Palette.ink : Ui.Palette.error

                    QuietButton {
                        objectName: "checkPermissions"
                        text: "Check permissions…"
                        onClicked: settings.checkPermissions()
                    }
                }
            }

            Label {
                objectName: "configError"
                visible: settings.configError.length > 0
                x: 14
                width: form.width - 28
                text: settings.configError
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Fonts.text
                font.pixelSize: 13
                color: Ui.Palette.error
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }

    ConfirmDialog {
        id: confirmClear
        objectName: "confirmClear"
        title: "Clear the dictation history?"
        message: history.model.confirmText
        confirmText: "Clear history"
        confirmObjectName: "confirmClearHistory"
        cancelObjectName: "cancelClear"
        onConfirmed: history.model.clear()
    }
}
