import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vuro.Ui
// Qualified: QtQuick has a Palette type of its own that would win.
import Vuro.Ui as Ui

// The vocabulary page: the words speech recognition listens for, added through the field and
// removed by each row's cross. Its model re-reads the settings as the page is made.
// Not ComponentBehavior: Bound: Qt 6.4 then refuses to build the list's header.
Item {
    id: root

    required property WindowContext window

    DictionaryModel {
        id: dictionary
        window: root.window
        // On screen: the window shown again counts as the page shown again.
        shown: root.Window.window !== null && root.Window.window.visible
    }

    PageScroll {
        id: page
        anchors.fill: parent
        model: dictionary
        objectName: "words"
        Accessible.name: "Dictionary"

        header: Item {
            width: page.width
            height: column.implicitHeight + 36 + (dictionary.count > 0 ? 18 : 0)

            Column {
                id: column
                x: page.columnX
                y: 36
                width: page.columnWidth

                Label {
                    objectName: "title"
                    width: parent.width
                    text: "Dictionary"
                    font.family: Fonts.rounded
                    font.pixelSize: 30
                    font.weight: Font.Bold
                    color: Ui.Palette.ink
                    Accessible.role: Accessible.Heading
                }
                Label {
                    objectName: "description"
                    width: parent.width
                    topPadding: 6
                    text: "Names and terms Vuro should always spell exactly this way: people, products, places. Speech recognition listens for them and the cleanup keeps their spelling."
                    wrapMode: Text.Wrap
                    font.family: Fonts.text
                    font.pixelSize: 14
                    color: Ui.Palette.muted
                }
                Item {
                    width: parent.width
                    height: 24
                }
                RowLayout {
                    width: parent.width
                    spacing: 10

                    TextField {
                        id: field
                        objectName: "addField"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 40
                        leftPadding: 16
                        rightPadding: 16
                        placeholderText: "Add a word or name"
                        placeholderTextColor: Ui.Palette.muted
                        color: Ui.Palette.ink
                        font.family: Fonts.text
                        font.pixelSize: 14
                        text: dictionary.word
                        onTextChanged: dictionary.word = text
                        onAccepted: dictionary.add()
                        background: Rectangle {
                            radius: height / 2
                            color: Ui.Palette.card
                            border.width: 1
                            border.color: Ui.Palette.line
                        }
                        Accessible.name: "Add a word or name"
                    }
                    PillButton {
                        objectName: "add"
                        text: "Add"
                        enabled: dictionary.canAdd
                        onClicked: dictionary.add()
                    }
                }
            }
        }
        footer: Item {
            width: page.width
            height: 36
        }

        delegate: Item {
            id: row

            required property int index
            required property string word

            width: page.width
            height: Math.max(24, label.implicitHeight) + 22 + (index > 0 ? 1 : 0)

            CardSegment {
                x: page.columnX
                width: page.columnWidth
                height: parent.height
                first: row.index === 0
                last: row.index === dictionary.count - 1
            }
            Rule {
                x: page.columnX
                width: page.columnWidth
                inset: 18
                visible: row.index > 0
            }
            RowLayout {
                x: page.columnX + 18
                y: (row.index > 0 ? 1 : 0) + 11
                width: page.columnWidth - 36
                height: parent.height - y - 11
                spacing: 8

                Label {
                    id: label
                    objectName: "word"
                    Layout.fillWidth: true
                    text: row.word
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.family: Fonts.text
                    font.pixelSize: 14
                    color: Ui.Palette.ink
                }
                PlainIconButton {
                    objectName: "remove"
                    symbol: "window-close"
                    symbolSize: 11
                    tooltip: "Remove"
                    Accessible.name: "Remove " + row.word
                    onClicked: dictionary.remove(row.index, row.word)
                }
            }
        }
    }
}
