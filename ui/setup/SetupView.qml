import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// The setup window's content: the two permissions, the sign-in panel and a box to try a
// first dictation in. The window's model polls; the view only follows it.
Rectangle {
    id: root

    required property WindowContext window
    required property SetupContext setup

    implicitWidth: 540
    implicitHeight: column.implicitHeight + 34 + 30
    color: Ui.Palette.panel

    // The box takes the focus when both permissions are there and gives it up when one goes;
    // only a change of readiness moves it.
    property bool focusFollows: false
    function followReady() {
        focusFollows = root.setup.ready;
        if (focusFollows)
            practice.forceActiveFocus();
        else
            practice.focus = false;
    }
    Component.onCompleted: followReady()
    Connections {
        target: root.setup
        function onChanged() {
            if (root.focusFollows !== root.setup.ready)
                root.followReady();
        }
    }

    Column {
        id: column
        x: 36
        y: 34
        width: root.width - 72

        Rectangle {
            objectName: "icon"
            x: -4
            width: 56
            height: 56
            radius: 13
            color: Ui.Palette.ink

            Symbol {
                anchors.centerIn: parent
                width: 28
                height: 28
                name: "audio-input-microphone"
                color: Ui.Palette.paper
            }
        }
        Label {
            objectName: "title"
            width: parent.width
            topPadding: 14
            text: root.setup.title
            font.family: Fonts.rounded
            font.pixelSize: 30
            font.weight: Font.Bold
            color: Ui.Palette.ink
            Accessible.role: Accessible.Heading
        }
        Label {
            objectName: "explanation"
            width: parent.width
            topPadding: 6
            text: root.setup.explanation
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Fonts.text
            font.pixelSize: 14
            color: Ui.Palette.muted
        }
        Item {
            width: parent.width
            height: 26
        }
        Card {
            objectName: "permissions"
            width: parent.width

            SetupRequirement {
                objectName: "microphone"
                width: parent.width
                title: "Microphone"
                detail: "Hears you only while you hold the key."
                done: root.setup.microphoneDone
                action: root.setup.microphoneAction
                onPerform: root.setup.allowMicrophone()
            }
            Rule {
                width: parent.width
                inset: 18
            }
            SetupRequirement {
                objectName: "accessibility"
                width: parent.width
                title: "Accessibility"
                detail: "Sees the key, reads the field you are typing in and pastes the text."
                hint: root.setup.accessibilityHint
                done: root.setup.accessibilityDone
                action: "Allow"
                onPerform: root.setup.allowAccessibility()
            }
            Rule {
                width: parent.width
                inset: 18
            }
            Item {
                width: parent.width
                implicitHeight: account.implicitHeight + 30

                Column {
                    id: account
                    x: 18
                    y: 15
                    width: parent.width - 36
                    spacing: 8

                    Label {
                        text: "Vuro account"
                        font.family: Fonts.text
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        color: Ui.Palette.ink
                    }
                    SignInPanel {
                        objectName: "signIn"
                        width: parent.width
                        window: root.window
                    }
                }
            }
        }
        Label {
            width: parent.width
            topPadding: 26
            text: "Try it here"
            font.family: Fonts.text
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: Ui.Palette.ink
        }
        Item {
            width: parent.width
            height: 10
        }
        Rectangle {
            objectName: "practiceBox"
            width: parent.width
            height: 104
            radius: 10
            color: Ui.Palette.card
            border.width: 1
            border.color: practice.activeFocus ? Qt.rgba(Ui.Palette.ink.r, Ui.Palette.ink.g, Ui.Palette.ink.b, 0.55)
                                               : Ui.Palette.line

            ScrollView {
                anchors.fill: parent
                anchors.margins: 1

                TextArea {
                    id: practice
                    objectName: "practice"
                    enabled: root.setup.ready
                    leftPadding: 9
                    rightPadding: 9
                    topPadding: 10
                    bottomPadding: 10
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    font.family: Fonts.text
                    font.pixelSize: 14
                    color: Ui.Palette.ink
                    background: null
                    Accessible.name: "Try it here"
                    Accessible.multiLine: true
                }
            }
            Label {
                objectName: "practiceHint"
                visible: practice.length === 0
                x: 14
                y: 10
                width: parent.width - 28
                text: root.setup.practiceHint
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Fonts.text
                font.pixelSize: 14
                color: Ui.Palette.muted
            }
        }
        Item {
            width: parent.width
            height: 22
        }
        RowLayout {
            width: parent.width
            spacing: 8

            Label {
                objectName: "staysHint"
                visible: root.setup.trayPresent
                text: "Vuro stays in the tray."
                font.family: Fonts.text
                font.pixelSize: 13
                color: Ui.Palette.muted
            }
            Item {
                Layout.fillWidth: true
            }
            PillButton {
                id: closeButton
                objectName: "close"
                text: root.setup.closeTitle
                onClicked: root.setup.close()
            }
        }
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        // Return in a text field is the field's own (a new line, a sent link).
        enabled: !root.Window.activeFocusItem || root.Window.activeFocusItem.cursorPosition === undefined
        onActivated: root.setup.close()
    }
}
