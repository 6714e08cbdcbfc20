import QtQml.Models
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// The sidebar: the program's name, the sections, the setup checklist while a first-run step
// is open, the recording badge while a note records, and the account row.
Item {
    id: sidebar

    required property WindowContext window

    SidebarModel {
        id: side
        window: sidebar.window
        // The permissions are polled only while the window is on screen.
        watching: sidebar.Window.window !== null && sidebar.Window.window.visible
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.bottomMargin: 20
        spacing: 2

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.topMargin: 50
            Layout.bottomMargin: 26
            spacing: 9
            AppGlyph {
                Layout.preferredWidth: 26
                Layout.preferredHeight: 26
                color: Ui.Palette.ink
                cutColor: Ui.Palette.paper
            }
            Label {
                text: "Vuro"
                color: Ui.Palette.ink
                font.family: Fonts.rounded
                font.pixelSize: 23
                font.bold: true
                Accessible.role: Accessible.Heading
            }
            Item {
                Layout.fillWidth: true
            }
            // Without a tray, the tray menu's items are here.
            PlainIconButton {
                id: shellButton
                objectName: "shellMenu"
                visible: side.shellItems.length > 0
                symbol: "view-more"
                symbolSize: 16
                tooltip: "Vuro"
                onClicked: {
                    side.openingShellMenu()
                    shellMenu.open()
                }

                Menu {
                    id: shellMenu
                    y: shellButton.height
                    x: shellButton.width - width

                    Instantiator {
                        model: side.shellItems
                        delegate: MenuItem {
                            id: shellItem
                            required property int index
                            required property var modelData
                            readonly property bool separator: modelData.separator

                            text: separator ? "" : modelData.title
                            enabled: !separator && modelData.enabled
                            implicitHeight: separator ? 9 : implicitContentHeight + topPadding + bottomPadding
                            contentItem: Item {
                                implicitHeight: label.implicitHeight
                                Text {
                                    id: label
                                    visible: !shellItem.separator
                                    width: parent.width
                                    text: shellItem.text
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    color: shellItem.enabled ? Ui.Palette.ink : Ui.Palette.muted
                                    font.family: Fonts.text
                                    font.pixelSize: 13
                                }
                                Rectangle {
                                    visible: shellItem.separator
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: parent.width
                                    height: 1
                                    color: Ui.Palette.line
                                }
                            }
                            onTriggered: side.chooseShellItem(index)
                            Accessible.role: separator ? Accessible.Separator : Accessible.MenuItem
                            Accessible.name: text
                            // Qt 6.4 answers an assistive Press without clicking.
                            Accessible.onPressAction: if (shellItem.enabled) { shellItem.triggered(); shellMenu.close() }
                        }
                        onObjectAdded: (index, object) => shellMenu.insertItem(index, object)
                        onObjectRemoved: (index, object) => shellMenu.removeItem(object)
                    }
                }
            }
        }

        SidebarItem {
            Layout.fillWidth: true
            text: "Dictation"
            symbol: "audio-input-microphone"
            selected: side.section === 0
            onClicked: side.select(0)
        }
        SidebarItem {
            Layout.fillWidth: true
            text: "Notes"
            symbol: "text-x-generic"
            selected: side.section === 1
            onClicked: side.select(1)
        }
        SidebarItem {
            Layout.fillWidth: true
            text: "Dictionary"
            symbol: "accessories-dictionary"
            selected: side.section === 2
            onClicked: side.select(2)
        }

        Item {
            Layout.fillHeight: true
        }

        Rectangle {
            id: checklist
            objectName: "checklist"
            visible: side.showChecklist
            Layout.fillWidth: true
            implicitHeight: steps.implicitHeight + 32
            radius: 12
            color: Ui.Palette.panel
            border.width: 1
            border.color: Ui.Palette.line

            Column {
                id: steps
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 12

                Label {
                    text: "Set up Vuro"
                    color: Ui.Palette.ink
                    font.family: Fonts.text
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    Accessible.role: Accessible.Heading
                }
                Rectangle {
                    width: parent.width
                    height: 5
                    radius: height / 2
                    color: Ui.Palette.selection
                    Accessible.role: Accessible.ProgressBar
                    Accessible.name: side.doneCount + " of 5 done"
                    Rectangle {
                        objectName: "progress"
                        width: parent.width * side.doneCount / 5
                        height: parent.height
                        radius: height / 2
                        color: Ui.Palette.ok
                        visible: width > 0
                    }
                }
                Repeater {
                    model: side.stepTitles
                    delegate: T.AbstractButton {
                        id: step
                        required property int index
                        required property string modelData
                        readonly property bool done: side.stepsDone[index] === true

                        width: steps.width
                        implicitHeight: Math.max(16, title.implicitHeight)
                        enabled: !done
                        text: modelData
                        onClicked: side.pressStep(index)

                        contentItem: Row {
                            spacing: 10
                            Item {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 16
                                height: 16
                                Rectangle {
                                    anchors.fill: parent
                                    visible: step.done
                                    radius: width / 2
                                    color: Ui.Palette.ok
                                    Symbol {
                                        anchors.centerIn: parent
                                        width: 10
                                        height: 10
                                        name: "object-select"
                                        color: Ui.Palette.panel
                                    }
                                }
                                Rectangle {
                                    anchors.fill: parent
                                    anchors.margins: 1
                                    visible: !step.done
                                    radius: width / 2
                                    color: "transparent"
                                    border.width: 1.5
                                    border.color: Ui.Palette.muted
                                }
                            }
                            Text {
                                id: title
                                anchors.verticalCenter: parent.verticalCenter
                                text: step.text
                                textFormat: Text.PlainText
                                color: step.done ? Ui.Palette.muted : Ui.Palette.ink
                                font.family: Fonts.text
                                font.pixelSize: 13
                            }
                        }

                        Accessible.role: Accessible.CheckBox
                        Accessible.name: text
                        Accessible.checked: done
                        // A done step reads as checked, and as disabled (AssistiveControl).
                        readonly property int assistiveRole: Accessible.CheckBox
                        readonly property bool assistiveChecked: done
                        Accessible.onPressAction: if (enabled) step.clicked()
                    }
                }
            }
        }

        T.AbstractButton {
            id: badge
            objectName: "recordingBadge"
            visible: side.recording
            Layout.fillWidth: true
            Layout.topMargin: 12
            implicitHeight: 38
            leftPadding: 12
            rightPadding: 12
            text: "Recording"
            onClicked: side.openRecording()

            contentItem: RowLayout {
                spacing: 8
                Rectangle {
                    width: 8
                    height: 8
                    radius: 4
                    color: Ui.Palette.record
                }
                Text {
                    text: "Recording"
                    color: Ui.Palette.ink
                    font.family: Fonts.text
                    font.pixelSize: 13
                    font.weight: Font.Medium
                }
                Item {
                    Layout.fillWidth: true
                }
                Label {
                    objectName: "badgeClock"
                    text: side.clock
                    color: Ui.Palette.ink
                    font.family: Fonts.digits
                    font.pixelSize: 13
                    font.weight: Font.Medium
                }
            }
            background: Rectangle {
                radius: 10
                color: Ui.Palette.panel
                border.width: 1
                border.color: Ui.Palette.line
            }

            Accessible.role: Accessible.Button
            Accessible.name: "Recording"
            // The clock as the description: a name that changes every second would be news.
            Accessible.description: side.clock
            Accessible.onPressAction: badge.clicked()
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.topMargin: 10
            Layout.bottomMargin: 10
            implicitHeight: 1
            color: Ui.Palette.line
        }

        SidebarItem {
            Layout.fillWidth: true
            text: "Settings"
            symbol: "emblem-system"
            selected: side.section === 3
            onClicked: side.select(3)
        }

        PillButton {
            objectName: "signIn"
            visible: !side.signedIn
            Layout.fillWidth: true
            Layout.topMargin: 8
            text: "Sign in"
            onClicked: side.select(3)
            contentItem: Item {
                implicitWidth: signInRow.implicitWidth
                implicitHeight: signInRow.implicitHeight
                Row {
                    id: signInRow
                    anchors.centerIn: parent
                    spacing: 8
                    Symbol {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 16
                        height: 16
                        name: "avatar-default"
                        color: Ui.Palette.paper
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Sign in"
                        font.family: Fonts.text
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: Ui.Palette.paper
                    }
                }
            }
        }

        T.AbstractButton {
            id: account
            objectName: "account"
            visible: side.signedIn
            Layout.fillWidth: true
            Layout.topMargin: 8
            implicitHeight: 54
            leftPadding: 10
            text: side.email
            onClicked: side.select(3)
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: "Signed in as " + side.email

            contentItem: RowLayout {
                spacing: 10
                Rectangle {
                    width: 30
                    height: 30
                    radius: 15
                    color: Ui.Palette.ink
                    Text {
                        anchors.centerIn: parent
                        text: side.initial
                        textFormat: Text.PlainText
                        color: Ui.Palette.paper
                        font.family: Fonts.text
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                    }
                }
                Column {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        width: parent.width
                        text: side.email
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        color: Ui.Palette.ink
                        font.family: Fonts.text
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                    }
                    Label {
                        text: "Signed in"
                        color: Ui.Palette.muted
                        font.family: Fonts.text
                        font.pixelSize: 12
                    }
                }
            }

            Accessible.role: Accessible.Button
            Accessible.name: "Signed in as " + side.email
            Accessible.onPressAction: account.clicked()
        }
    }
}
