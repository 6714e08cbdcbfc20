import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// Today's meetings, 26 px below what is above it: an invitation to connect the calendar,
// the empty day, or one row per meeting not over yet.
Item {
    id: card

    required property MeetingCardModel meetings

    implicitHeight: 26 + frame.height

    Rectangle {
        id: frame
        objectName: "meetingCard"
        y: 26
        width: parent.width
        height: content.implicitHeight
        radius: 14
        color: Ui.Palette.card

        Column {
            id: content
            width: parent.width

            Label {
                objectName: "today"
                x: 18
                topPadding: 14
                width: parent.width - 36
                text: "Today"
                font.family: Fonts.text
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Ui.Palette.muted
            }
            Item {
                width: parent.width
                height: connectRow.implicitHeight + 24
                visible: card.meetings.state === "connect"

                RowLayout {
                    id: connectRow
                    x: 18
                    y: 12
                    width: parent.width - 36
                    spacing: 10

                    Label {
                        objectName: "connectMessage"
                        Layout.fillWidth: true
                        text: card.meetings.message
                        elide: Text.ElideRight
                        font.family: Fonts.text
                        font.pixelSize: 14
                        color: Ui.Palette.muted
                    }
                    QuietButton {
                        objectName: "connect"
                        text: card.meetings.connectLabel
                        onClicked: card.meetings.connectCalendar()
                    }
                }
            }
            Label {
                objectName: "emptyDay"
                width: parent.width
                visible: card.meetings.state === "empty"
                topPadding: 14
                bottomPadding: 22
                horizontalAlignment: Text.AlignHCenter
                text: card.meetings.message
                font.family: Fonts.text
                font.pixelSize: 14
                color: Ui.Palette.muted
            }
            // A day's meetings are few: built at once, each row told apart by its meeting.
            Repeater {
                model: card.meetings
                delegate: MeetingRow {
                    width: content.width
                    recordEnabled: card.meetings.recordEnabled
                    recordTooltip: card.meetings.recordTooltip
                    onJoin: (row) => card.meetings.join(row)
                    onRecord: (row) => card.meetings.record(row)
                }
            }
        }
    }
}
