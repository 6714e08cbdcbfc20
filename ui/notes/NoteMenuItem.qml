import QtQuick
import QtQuick.Controls.Basic

// A menu item that an assistive Press triggers too (Qt 6.4 answers it without clicking).
MenuItem {
    id: item
    Accessible.name: text
    Accessible.onPressAction: if (item.enabled) { item.triggered(); item.menu.close() }
}
