import QtQuick 2.12
import QtQuick.Controls 2.12
import QtTest 1.2

// A test case that drives a page as the technician does: the page is on the screen, controls are
// found by objectName, text is typed key by key or pasted, combo boxes are opened and clicked.
TestCase {
    when: windowShown
    // A TestCase is hidden by default; clicks need the page on the screen.
    visible: true
    width: 1000
    height: 900

    TextInput {
        id: clipboardSource
        visible: false
    }

    function find(parent, name) {
        var child = findChild(parent, name)
        verify(child !== null, "no control named " + name)
        return child
    }

    // Empties the field and types `text` into it, key by key.
    function typeInto(field, text) {
        field.forceActiveFocus()
        field.selectAll()
        keyClick(Qt.Key_Delete)
        for (var i = 0; i < text.length; ++i)
            keyClick(text.charAt(i))
    }

    function paste(field, text) {
        clipboardSource.text = text
        clipboardSource.selectAll()
        clipboardSource.copy()
        field.forceActiveFocus()
        keySequence(StandardKey.Paste)
    }

    // Scrolls whatever holds the item until the item is in sight, as the technician would
    // before clicking it.
    function reveal(item) {
        for (var holder = item.parent; holder; holder = holder.parent) {
            if (holder.contentY === undefined || holder.contentItem === undefined || holder.contentHeight === undefined)
                continue
            var top = item.mapToItem(holder.contentItem, 0, 0).y
            if (top < holder.contentY || top + item.height > holder.contentY + holder.height)
                holder.contentY = Math.max(0, Math.min(top - 10, holder.contentHeight - holder.height))
        }
    }

    function click(item) {
        reveal(item)
        mouseClick(item)
    }

    // Opens the combo box and clicks the entry, as a mouse would.
    function choose(combo, text) {
        var index = combo.find(text)
        verify(index >= 0, text + " is not in " + combo.objectName)
        reveal(combo)
        // An editable box opens at its arrow; elsewhere the click lands in its text.
        mouseClick(combo.editable ? combo.indicator : combo)
        tryCompare(combo.popup, "opened", true)
        var list = combo.popup.contentItem
        list.positionViewAtIndex(index, ListView.Center)
        var entry = list.itemAtIndex(index)
        verify(entry !== null)
        mouseClick(entry)
        tryCompare(combo.popup, "visible", false)
        compare(combo.currentText, text)
    }

    function digits(text) {
        return text.replace(/[^0-9]/g, "")
    }
}
