import QtQuick
import Vuro.Ui

// Asks before a note is deleted; any other choice or a dismissal keeps it.
ConfirmDialog {
    property string noteTitle
    signal deleteConfirmed

    title: 'Delete "' + noteTitle + '"?'
    message: "The transcript, your notes and the summary are removed from this computer."
    confirmText: "Delete note"
    confirmObjectName: "confirmDelete"
    cancelObjectName: "cancelDelete"
    onConfirmed: deleteConfirmed()
}
