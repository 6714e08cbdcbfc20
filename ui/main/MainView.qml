import QtQuick
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// The main window's content: the sidebar, and the selected section's page on a rounded
// panel. The page is made anew on every change of section, so a page that is left takes its
// state and timers with it.
Rectangle {
    id: root

    required property WindowContext window
    // The window's smallest content.
    readonly property int minimumWidth: 840
    readonly property int minimumHeight: 680

    color: Ui.Palette.paper

    MainViewModel {
        id: main
        window: root.window
    }

    Sidebar {
        id: sidebar
        objectName: "sidebar"
        window: root.window
        width: 260
        height: parent.height
    }

    Rectangle {
        id: panel
        objectName: "pagePanel"
        x: sidebar.width
        y: 10
        width: Math.max(0, root.width - sidebar.width - 10)
        height: Math.max(0, root.height - 20)
        radius: 16
        color: Ui.Palette.panel
        clip: true

        Loader {
            id: page
            objectName: "page"
            anchors.fill: parent
            sourceComponent: [home, notes, dictionary, settings][main.page]
        }
        // Drawn over the page instead of a mask: paper outside the rounded corners, then the
        // hairline inside the shape.
        Rectangle {
            x: -16
            y: -16
            width: parent.width + 32
            height: parent.height + 32
            radius: 32
            color: "transparent"
            border.width: 16
            border.color: Ui.Palette.paper
        }
        Rectangle {
            anchors.fill: parent
            radius: 16
            color: "transparent"
            border.width: 1
            border.color: Ui.Palette.line
        }
    }

    Component {
        id: home
        HomeView {
            context: main.home
        }
    }
    Component {
        id: notes
        NotesView {
            window: root.window
        }
    }
    Component {
        id: dictionary
        DictionaryView {
            window: root.window
        }
    }
    Component {
        id: settings
        SettingsView {
            window: root.window
        }
    }
}
