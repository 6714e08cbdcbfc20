import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// One meeting of today: its start (or "Now"), title and details, Join for a call link and
// Record, which starts a note named after the meeting.
Item {
    id: row
    objectName: "meetingRow"

    required property int index
    required property string meetingId
    required property string time
    required property bool started
    required property string title
    required property string details
    required property bool hasLink
    required property string joinTooltip
    property bool recordEnabled: true
    property string recordTooltip

    signal join(int row)
    signal record(int row)

    readonly property real ruleHeight: index === 0 ? 0 : 1
    implicitHeight: ruleHeight + Math.max(line.implicitHeight, 24) + 24
    height: implicitHeight

    Rule {
        width: parent.width
        visible: row.index > 0
        inset: 18
    }
    RowLayout {
        id: line
        x: 18
        y: row.ruleHeight + 12
        width: parent.width - 36
        spacing: 14

        Label {
            objectName: "meetingTime"
            Layout.preferredWidth: 64
            Layout.alignment: Qt.AlignVCenter
            text: row.time
            textFormat: Text.PlainText
            font.family: Fonts.digits
            font.pixelSize: 13
            font.weight: row.started ? Font.DemiBold : Font.Medium
            color: row.started ? Ui.Palette.ink : Ui.Palette.muted
        }
        Column {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 4

            Label {
                objectName: "meetingTitle"
                width: parent.width
                text: row.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: Fonts.text
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: Ui.Palette.ink
            }
            Label {
                objectName: "meetingDetails"
                width: parent.width
                text: row.details
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: Fonts.text
                font.pixelSize: 12
                color: Ui.Palette.muted
            }
        }
        QuietButton {
            objectName: "join"
            visible: row.hasLink
            Layout.alignment: Qt.AlignVCenter
            text: "Join"
            hoverEnabled: true
            ToolTip.text: row.joinTooltip
            ToolTip.visible: hovered
            ToolTip.delay: 600
            Accessible.description: row.joinTooltip
            onClicked: row.join(row.index)
        }
        // A disabled button takes no hover: the tooltip that says why is watched from here.
        Item {
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: record.implicitWidth
            implicitHeight: record.implicitHeight

            HoverHandler {
                id: recordHover
            }
            QuietButton {
                id: record
                objectName: "record"
                anchors.fill: parent
                text: "Record"
                enabled: row.recordEnabled
                ToolTip.text: row.recordTooltip
                ToolTip.visible: recordHover.hovered
                ToolTip.delay: 600
                Accessible.description: row.recordTooltip
                onClicked: row.record(row.index)
                contentItem: Row {
                    spacing: 8

                    Rectangle {
                        width: 9
                        height: 9
                        radius: 4.5
                        color: Ui.Palette.record
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        text: record.text
                        font: record.font
                        color: record.labelColor
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
        }
    }
}
