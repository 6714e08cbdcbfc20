import QtQuick
import QtQuick.Controls.Basic
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// The Calendar section: whether the calendars can be read, the button that connects them,
// and the meeting reminders' switch with its warning.
SettingsSection {
    id: calendar

    required property Ui.WindowContext window
    required property SettingsModel settings

    title: "Calendar"

    CalendarSettingsModel {
        id: calendarModel
        window: calendar.window
    }

    Item {
        width: calendar.width
        implicitHeight: Math.max(texts.implicitHeight, connectButton.visible ? connectButton.implicitHeight : 0) + 20

        Column {
            id: texts
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 28 - (connectButton.visible ? connectButton.width + 12 : 0)
            spacing: 3

            Label {
                objectName: "calendarTitle"
                width: parent.width
                text: calendarModel.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Fonts.text
                font.pixelSize: 13
                color: Ui.Palette.ink
            }
            Label {
                width: parent.width
                text: "Google, iCloud and Exchange accounts added in the system's online accounts. Vuro reads today's meetings and changes nothing."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Fonts.text
                font.pixelSize: 12
                color: Ui.Palette.muted
            }
        }
        QuietButton {
            id: connectButton
            objectName: "connectCalendar"
            visible: calendarModel.buttonText.length > 0
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            text: calendarModel.buttonText
            onClicked: calendarModel.connectCalendar()
        }
    }
    SettingsNote {
        visible: calendarModel.openHint.length > 0
        text: calendarModel.openHint
    }
    Rule {
        width: calendar.width
        inset: 14
    }
    SettingsToggle {
        objectName: "reminders"
        label: "Remind me before meetings"
        checked: calendar.settings.meetingReminders
        onToggled: (on) => calendar.settings.toggleMeetingReminders(on)
    }
    SettingsNote {
        objectName: "notificationsOff"
        visible: calendar.settings.meetingReminders && calendarModel.notificationsOff
        text: "Notifications for Vuro are off in the system settings > Notifications."
        color: Ui.Palette.error
    }
}
