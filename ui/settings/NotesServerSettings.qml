import QtQuick
import QtQuick.Controls.Basic
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// The three sections that make the notes server known to AI apps.
Column {
    id: server

    required property Ui.WindowContext window
    readonly property alias model: serverModel

    spacing: 20

    NotesServerModel {
        id: serverModel
        window: server.window
        // On screen: the window shown again counts as the page shown again.
        shown: server.Window.window !== null && server.Window.window.visible
    }

    Column {
        width: server.width
        spacing: 6

        Column {
            x: 14
            width: parent.width - 28
            spacing: 4

            Label {
                text: "Use your notes in AI apps"
                textFormat: Text.PlainText
                font.family: Fonts.text
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Ui.Palette.muted
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Label {
                width: parent.width
                text: "Claude and other AI apps can search and read your notes through Vuro, on this computer and read-only. They never see your dictations."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Fonts.text
                font.pixelSize: 12
                color: Ui.Palette.muted
            }
        }
        Card {
            width: server.width

            NotesServerRow {
                objectName: "claudeDesktop"
                title: "Claude Desktop"
                detail: serverModel.desktopStatus
                isError: serverModel.desktopError

                QuietButton {
                    objectName: "addToClaude"
                    visible: serverModel.desktopAction.length > 0
                    text: serverModel.desktopAction
                    onClicked: serverModel.addToClaudeDesktop()
                }
                Row {
                    objectName: "addedMark"
                    visible: serverModel.desktopState === "added"
                    spacing: 5

                    Symbol {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 14
                        height: 14
                        name: "object-select"
                        color: Ui.Palette.ok
                    }
                    Label {
                        text: "Added"
                        textFormat: Text.PlainText
                        font.family: Fonts.text
                        font.pixelSize: 13
                        color: Ui.Palette.ok
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }
        }
    }
    Card {
        width: server.width

        NotesServerRow {
            title: "Claude Code"
            detail: "Run the copied command once in a terminal and Vuro works in every project."

            QuietButton {
                objectName: "copyCommand"
                readonly property string title: "Copy command"
                text: serverModel.copied === title ? "Copied" : title
                Accessible.name: title
                onClicked: serverModel.copy(title, serverModel.command)
            }
        }
    }
    Card {
        width: server.width

        NotesServerRow {
            title: "Other apps"
            detail: "Paste this into any app that takes an MCP server."

            QuietButton {
                objectName: "copyJson"
                readonly property string title: "Copy JSON"
                text: serverModel.copied === title ? "Copied" : title
                Accessible.name: title
                onClicked: serverModel.copy(title, serverModel.otherAppsJson)
            }
        }
        Item {
            width: server.width
            implicitHeight: json.implicitHeight + 14

            TextEdit {
                id: json
                objectName: "otherAppsJson"
                x: 14
                width: parent.width - 28
                text: serverModel.otherAppsJson
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WrapAnywhere
                font.family: "DejaVu Sans Mono"
                font.pixelSize: 11
                color: Ui.Palette.muted
                Accessible.role: Accessible.StaticText
                Accessible.name: "MCP server JSON"
            }
        }
    }
}
