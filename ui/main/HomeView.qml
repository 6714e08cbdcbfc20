import QtQuick
import QtQuick.Controls.Basic
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// The Home page: the summary, the notices and the dictation history grouped by day.
// Not ComponentBehavior: Bound: Qt 6.4 then refuses to build the list's header and sections.
Item {
    id: root

    required property HomeContext context

    HomeModel {
        id: homeModel
        context: root.context
    }

    // The time column holds the locale's widest time on one line, and is never under 42.
    readonly property real timeWidth: {
        let widest = 42
        for (const t of homeModel.widestTimes)
            widest = Math.max(widest, Math.ceil(clockMetrics.advanceWidth(t)))
        return widest
    }
    FontMetrics {
        id: clockMetrics
        font.family: Fonts.digits
        font.pixelSize: 13
    }

    PageScroll {
        id: page
        anchors.fill: parent
        model: homeModel.entries
        objectName: "history"
        Accessible.name: "Dictation history"

        header: HomeHeader {
            width: page.width
            columnX: page.columnX
            columnWidth: page.columnWidth
            home: homeModel
        }
        footer: Item {
            width: page.width
            height: 36
        }

        section.property: "dayKey"
        section.criteria: ViewSection.FullString
        section.delegate: Item {
            id: day

            required property string section

            width: page.width
            height: title.implicitHeight + 38

            Label {
                id: title
                x: page.columnX
                y: 28
                width: page.columnWidth
                text: homeModel.entries.sectionTitle(day.section, homeModel.entries.todayKey)
                textFormat: Text.PlainText
                font.family: Fonts.text
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: Ui.Palette.ink
                Accessible.role: Accessible.Heading
            }
        }

        delegate: DictationRow {
            width: page.width
            columnX: page.columnX
            columnWidth: page.columnWidth
            timeWidth: root.timeWidth
            onToggle: (row) => homeModel.entries.toggleExpanded(row)
            onCopy: (row) => homeModel.entries.copy(row)
        }
    }
}
