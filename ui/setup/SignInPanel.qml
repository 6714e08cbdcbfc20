import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// Sign-in with an e-mail link, and sign-out: one of four cases by the account's state. The
// sign-in runs in the account store, so every panel shows the same step.
Item {
    id: root

    required property WindowContext window

    implicitWidth: 400
    implicitHeight: stack.implicitHeight

    SignInModel {
        id: signIn
        window: root.window
    }

    Column {
        id: stack
        width: parent.width
        spacing: 10

        // Signed in.
        Column {
            width: parent.width
            spacing: 10
            visible: signIn.stage === SignInModel.SignedIn

            Label {
                objectName: "signedInAddress"
                width: parent.width
                text: signIn.address
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: Fonts.text
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Ui.Palette.ink
            }
            RowLayout {
                width: parent.width
                spacing: 8
                enabled: !signIn.busy

                Item {
                    Layout.fillWidth: true
                }
                QuietButton {
                    objectName: "signOut"
                    text: "Sign out"
                    onClicked: signIn.signOut()
                }
            }
        }

        // Waiting for the link to be opened.
        RowLayout {
            width: parent.width
            spacing: 10
            visible: signIn.stage === SignInModel.Waiting

            BusyIndicator {
                objectName: "waitingSpinner"
                Layout.preferredWidth: 16
                Layout.preferredHeight: 16
                // The style's own padding would leave no room to draw in 16 px.
                padding: 0
                running: parent.visible
            }
            Label {
                objectName: "waiting"
                Layout.fillWidth: true
                text: signIn.waitingText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Fonts.text
                font.pixelSize: 13
                color: Ui.Palette.ink
            }
        }
        QuietButton {
            objectName: "useAnotherEmail"
            visible: signIn.stage === SignInModel.Waiting
            text: "Use another email"
            onClicked: signIn.useAnotherEmail()
        }

        // Asking the service.
        BusyIndicator {
            objectName: "sending"
            width: 16
            height: 16
            padding: 0
            visible: signIn.stage === SignInModel.Sending
            running: visible
            Accessible.name: "Sending"
        }

        // The form.
        Column {
            width: parent.width
            spacing: 8
            visible: signIn.stage === SignInModel.Form

            RowLayout {
                width: parent.width
                spacing: 10

                TextField {
                    objectName: "emailField"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 34
                    leftPadding: 14
                    rightPadding: 14
                    horizontalAlignment: TextInput.AlignLeft
                    placeholderText: "Your email"
                    placeholderTextColor: Ui.Palette.muted
                    color: Ui.Palette.ink
                    font.family: Fonts.text
                    font.pixelSize: 13
                    inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                    text: signIn.email
                    onTextChanged: signIn.email = text
                    onAccepted: signIn.send()
                    background: Rectangle {
                        radius: height / 2
                        color: Ui.Palette.panel
                        border.width: 1
                        border.color: Ui.Palette.line
                    }
                    Accessible.name: "Your email"
                }
                PillButton {
                    objectName: "sendLink"
                    text: "Send link"
                    enabled: signIn.canSend
                    onClicked: signIn.send()
                }
            }
            Label {
                objectName: "failure"
                width: parent.width
                visible: signIn.failure.length > 0
                text: signIn.failure
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Fonts.text
                font.pixelSize: 13
                color: Ui.Palette.error
            }
            Label {
                width: parent.width
                text: "No password: Vuro emails you a link."
                wrapMode: Text.Wrap
                font.family: Fonts.text
                font.pixelSize: 13
                color: Ui.Palette.muted
            }
        }
    }
}
