import QtQuick
import QtQuick.Controls.Basic
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// The list page: header, introduction, today's meetings, the answer card and one row per
// note in a lazy list, with the ask bar pinned below while there are notes.
// Not ComponentBehavior: Bound: Qt 6.4 then refuses to build the list's header.
Item {
    id: root

    required property Ui.WindowContext window
    required property NotesListPage page

    NotesListModel {
        id: notes
        window: root.window
    }
    MeetingCardModel {
        id: meetingModel
        window: root.window
    }

    PageScroll {
        id: list
        objectName: "notesList"
        width: parent.width
        height: parent.height - (askBar.visible ? askBar.height : 0)
        model: notes
        Accessible.name: "Notes"

        header: NotesListHeader {
            width: list.width
            columnX: list.columnX
            columnWidth: list.columnWidth
            page: root.page
            meetings: meetingModel
            hasNotes: notes.count > 0
        }
        footer: Item {
            width: list.width
            height: 36
        }
        delegate: NotesListRow {
            width: list.width
            columnX: list.columnX
            columnWidth: list.columnWidth
            last: index === notes.count - 1
            onOpen: (id) => root.page.open(id)
        }
    }
    NotesListAskBar {
        id: askBar
        objectName: "askBar"
        y: list.height
        width: parent.width
        visible: notes.count > 0
        asking: root.page.askingLibrary
        onSubmit: (question) => root.page.ask(question)
    }
}
