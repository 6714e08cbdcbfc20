import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// One note's page: header with tabs, the selected tab, and the footer. Its models are its
// own, so leaving the page ends their clocks and subscriptions.
Item {
    id: page

    required property Ui.WindowContext window
    required property string noteId

    NotePageModel {
        id: pageModel
        window: page.window
        noteId: page.noteId
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        NoteHeader {
            Layout.fillWidth: true
            note: pageModel
            onDeleteRequested: confirmDelete.open()
        }
        Rectangle {
            objectName: "tabLine"
            Layout.fillWidth: true
            implicitHeight: 1
            color: Ui.Palette.line
        }
        Loader {
            id: content
            objectName: "content"
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: pageModel.tab === 0 ? thoughtsTab : pageModel.tab === 1 ? transcriptTab : summaryTab
        }
        NoteFooter {
            Layout.fillWidth: true
            note: pageModel
        }
    }

    Component {
        id: thoughtsTab
        NoteThoughts {
            note: pageModel
        }
    }
    Component {
        id: transcriptTab
        TranscriptTab {
            window: page.window
            noteId: page.noteId
        }
    }
    Component {
        id: summaryTab
        SummaryTab {
            note: pageModel
        }
    }

    NoteDeleteDialog {
        id: confirmDelete
        noteTitle: pageModel.displayTitle
        onDeleteConfirmed: pageModel.deleteNote()
    }
}
