import QtQuick 2.12
import QtQuick.Controls 2.12
import QtTest 1.2
import "mainwindow.js" as MainWindow

// The header's three dialogs, each built afresh on every opening.
TestCase {
    id: testCase
    name: "HeaderDialogs"
    when: windowShown

    property var win: null

    function init() {
        win = MainWindow.open(testCase)
        tryCompare(win, "visible", true)
    }

    function open(button, name) {
        mouseClick(findChild(win, button))
        var dialog = findChild(win, name)
        verify(dialog, name)
        tryCompare(dialog, "opened", true)
        return dialog
    }

    function close(dialog) {
        dialog.close()
        tryCompare(dialog, "visible", false)
    }

    function test_eachOpeningBuildsAFreshDialog_data() {
        return [
            { tag: "network", button: "networkButton", dialog: "networkDialog" },
            { tag: "settings", button: "settingsButton", dialog: "settingsDialog" },
            { tag: "about", button: "aboutButton", dialog: "aboutDialog" }
        ]
    }

    function test_eachOpeningBuildsAFreshDialog(data) {
        var first = open(data.button, data.dialog)
        first.objectName = "seen before"
        close(first)
        var second = open(data.button, data.dialog)
        verify(second !== first)
        verify(second.width <= win.width && second.height <= win.height)
        close(second)
    }

    function test_networkDialog() {
        var dialog = open("networkButton", "networkDialog")
        compare(dialog.closePolicy, Popup.NoAutoClose)
        compare(dialog.standardButtons, Dialog.Save | Dialog.Cancel)
        compare(dialog.width, Math.round(2 / 3 * Math.min(win.width, win.height)))
        // Only its buttons close it.
        keyClick(Qt.Key_Escape)
        wait(100)
        verify(dialog.visible)
        mouseClick(dialog.standardButton(Dialog.Cancel))
        tryCompare(dialog, "visible", false)
    }

    function test_settingsDialogShowsTheStoredValues() {
        g_settings.cnpj = "16716114000172"
        g_settings.dllPath = OrvoSim.path
        g_settings.save()
        g_settings.cnpj = "edição abandonada"
        var dialog = open("settingsButton", "settingsDialog")
        compare(dialog.title, "Configurações do módulo")
        compare(dialog.closePolicy, Popup.NoAutoClose)
        compare(dialog.width, Math.min(win.width, win.height))
        compare(g_settings.cnpj, "16716114000172")
        close(dialog)
    }

    function test_aboutDialog() {
        var dialog = open("aboutButton", "aboutDialog")
        compare(dialog.title, "Sobre ZEV Orvo")
        compare(findChild(dialog, "aboutVersion").text, "ZEV Orvo 01.00.14")
        verify(/^Baseado em Qt 5\.\d+\.\d+ \(.+ \d+\.\d+.*, (32|64) bit\)$/.test(findChild(dialog, "aboutQt").text),
               findChild(dialog, "aboutQt").text)
        compare(findChild(dialog, "aboutBuild").text, "Build " + g_settings.build)
        verify(findChild(dialog, "aboutLicence").text.indexOf("<a href=\"https://") > 0)
        mouseClick(dialog.standardButton(Dialog.Ok))
        tryCompare(dialog, "visible", false)
    }
}
