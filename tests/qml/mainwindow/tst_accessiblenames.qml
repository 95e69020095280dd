import QtQuick 2.12
import QtQuick.Controls 2.12
import QtTest 1.2
import "mainwindow.js" as MainWindow

// Every control the keyboard reaches can be named by a screen reader in words, on both pages and
// in every dialog of the header; and Enter presses a focused button wherever it is.
TestCase {
    id: testCase
    name: "AccessibleNames"
    when: windowShown

    property var win: null

    function init() {
        win = MainWindow.open(testCase)
        tryCompare(win, "visible", true)
    }

    function openDialog(button, name) {
        mouseClick(findChild(win, button))
        var dialog = findChild(win, name)
        verify(dialog, name)
        tryCompare(dialog, "opened", true)
        return dialog
    }

    function namesIn(item, where) {
        var unnamed = OrvoSim.unnamedControls(item)
        compare(unnamed, [], where + ": " + unnamed.join("; "))
    }

    function test_bothPages() {
        namesIn(win.contentItem, "functions page")
        findChild(win, "tabBar").currentIndex = 1
        // The log page is built when first shown.
        tryVerify(function() { return findChild(win, "logViewPage") !== null }, 5000)
        wait(50)
        namesIn(win.contentItem, "log page")
    }

    function test_dialogs_data() {
        return [
            { tag: "settings", button: "settingsButton", dialog: "settingsDialog" },
            { tag: "about", button: "aboutButton", dialog: "aboutDialog" }
        ]
    }

    function test_dialogs(data) {
        var dialog = openDialog(data.button, data.dialog)
        namesIn(dialog.contentItem, data.tag)
        namesIn(dialog.footer, data.tag + " buttons")
    }

    function test_networkTabs_data() {
        return [
            { tag: "cable", tab: "tabLan" },
            { tag: "wifi", tab: "tabWifi" },
            { tag: "cellular", tab: "tabGprs" }
        ]
    }

    function test_networkTabs(data) {
        var dialog = openDialog("networkButton", "networkDialog")
        var tab = findChild(dialog, data.tab)
        verify(tab, data.tab)
        if (!tab.visible)
            skip(data.tag + " is not offered by this module")
        mouseClick(tab)
        wait(50)
        namesIn(dialog.contentItem, "network " + data.tag)
        namesIn(dialog.footer, "network buttons")
        if (data.tab !== "tabLan")
            return
        // The fields that a fixed address and a proxy bring out.
        var config = findChild(dialog, "lanpage").config
        var lanType = config.lanType
        var proxy = config.proxy
        config.lanType = "IPFIX"
        config.proxy = 1
        wait(50)
        var shown = findChild(dialog, "ip").visible && findChild(dialog, "proxyIP").visible
        var unnamed = OrvoSim.unnamedControls(dialog.contentItem)
        // The configuration is the program's own, shared with the other tests here.
        config.lanType = lanType
        config.proxy = proxy
        verify(shown)
        compare(unnamed, [], "network cable, fixed address and proxy: " + unnamed.join("; "))
    }

    // Space and Enter both press the focused button; here the one that closes a dialog.
    function test_enterPressesTheFocusedButton_data() {
        return [
            { tag: "about, Enter", key: Qt.Key_Return },
            { tag: "about, keypad Enter", key: Qt.Key_Enter },
            { tag: "about, Space", key: Qt.Key_Space }
        ]
    }

    function test_enterPressesTheFocusedButton(data) {
        var dialog = openDialog("aboutButton", "aboutDialog")
        var buttons = dialog.footer
        verify(buttons.contentChildren.length > 0)
        var button = buttons.contentChildren[0]
        button.forceActiveFocus(Qt.TabFocusReason)
        verify(button.activeFocus)
        keyClick(data.key)
        tryCompare(dialog, "visible", false)
    }

    // Enter on a switch turns it, as Space does, and does not close the dialog around it.
    function test_enterTurnsAFocusedSwitch() {
        var dialog = openDialog("settingsButton", "settingsDialog")
        var toggle = findChild(dialog, "active")
        verify(toggle, "the switch Módulo Ativado")
        var before = toggle.checked
        toggle.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Return)
        compare(toggle.checked, !before)
        verify(dialog.visible)
    }
}
