import QtQuick
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// The Notes section: the open note's page while the store holds that note, else the list.
// Each is built afresh when it is shown, so a page that is left takes its state with it.
Item {
    id: root

    required property Ui.WindowContext window

    NotesListPage {
        id: section
        window: root.window
    }

    // One delegate per open note: another note gets a page of its own.
    Repeater {
        model: section.openNote !== "" ? [section.openNote] : []
        delegate: NoteView {
            required property string modelData
            width: root.width
            height: root.height
            window: root.window
            noteId: modelData
        }
    }
    Loader {
        anchors.fill: parent
        active: section.openNote === ""
        sourceComponent: NotesListView {
            window: root.window
            page: section
        }
    }
}
