import QtQuick
import QtQuick.Controls.Basic

// The page frame of the main window: a vertical list whose column is at most 780 px wide
// (padding included) and centred; delegates place themselves at columnX over columnWidth.
ListView {
    id: page

    property real maximumWidth: 780
    readonly property real columnWidth: Math.max(0, Math.min(width, maximumWidth) - 80)
    readonly property real columnX: (width - Math.min(width, maximumWidth)) / 2 + 40

    // Until the user scrolls, the page stays at its top while the header settles its height.
    // The origin also moves as rows of other heights are built while scrolling, so a press on
    // the scroll bar (which sets the position without a movement) counts, as a flick does.
    property bool scrolledByUser: false
    onMovementStarted: scrolledByUser = true
    onOriginYChanged: if (!scrolledByUser) positionViewAtBeginning()

    clip: true
    boundsBehavior: Flickable.StopAtBounds
    reuseItems: false
    ScrollBar.vertical: ScrollBar {
        objectName: "scrollBar"
        policy: ScrollBar.AsNeeded
        onPressedChanged: if (pressed) page.scrolledByUser = true
    }
}
