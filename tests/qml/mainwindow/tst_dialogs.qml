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
        compare(dialog.standardButtons, Dialog.Save | Dialog.Cancel)
        compare(dialog.width, Math.round(2 / 3 * Math.min(win.width, win.height)))
        // Qt's own words in Portuguese.
        compare(dialog.standardButton(Dialog.Cancel).text, "Cancelar")
        compare(dialog.standardButton(Dialog.Save).text, "Salvar")
        // A click beside it does not close it; Esc does, as Cancel.
        mouseClick(win.contentItem, 2, win.contentItem.height - 2)
        wait(100)
        verify(dialog.visible)
        keyClick(Qt.Key_Escape)
        tryCompare(dialog, "visible", false)
    }

    // Esc leaves the module settings as Cancel does: what was typed is dropped.
    function test_escapeCancelsTheSettings() {
        g_settings.activateCode = "guardado-1"
        g_settings.save()
        var dialog = open("settingsButton", "settingsDialog")
        var field = findChild(dialog, "actCode")
        field.forceActiveFocus()
        field.selectAll()
        keyClick(Qt.Key_Delete)
        var typed = "digitado"
        for (var i = 0; i < typed.length; ++i)
            keyClick(typed.charAt(i))
        compare(g_settings.activateCode, "digitado")
        keyClick(Qt.Key_Escape)
        tryCompare(dialog, "visible", false)
        compare(g_settings.activateCode, "guardado-1")
    }

    function test_settingsDialogShowsTheStoredValues() {
        g_settings.cnpj = "16716114000172"
        g_settings.dllPath = OrvoSim.path
        g_settings.save()
        g_settings.cnpj = "edição abandonada"
        var dialog = open("settingsButton", "settingsDialog")
        compare(dialog.title, "Configurações do módulo")
        compare(dialog.closePolicy, Popup.CloseOnEscape)
        compare(dialog.width, Math.min(win.width, win.height))
        compare(g_settings.cnpj, "16716114000172")
        close(dialog)
    }

    function test_aboutDialog() {
        var dialog = open("aboutButton", "aboutDialog")
        compare(dialog.title, "Sobre ZEV Orvo")
        compare(findChild(dialog, "aboutVersion").text, "ZEV Orvo 01.00.14")
        var basedOn = findChild(dialog, "aboutQt").text
        compare(basedOn.indexOf("Baseado em Qt " + OrvoSim.qtVersion() + " ("), 0, basedOn)
        verify(/^Baseado em Qt [56]\.\d+\.\d+ \(.+ \d+\.\d+.*, (32|64) bit\)$/.test(basedOn), basedOn)
        compare(findChild(dialog, "aboutBuild").text, "Build " + g_settings.build)
        verify(findChild(dialog, "aboutLicence").text.indexOf("<a href=\"https://") > 0)
        mouseClick(dialog.standardButton(Dialog.Ok))
        tryCompare(dialog, "visible", false)
    }

    // On a 1366 × 768 screen the licence text stays inside the About dialog.
    function test_aboutFitsASmallScreen() {
        win.width = 1366
        win.height = 768
        var dialog = open("aboutButton", "aboutDialog")
        var licence = findChild(dialog, "aboutLicence")
        var content = dialog.contentItem
        var right = licence.mapToItem(content, licence.width, 0).x
        verify(right <= content.width + 0.5, "licence ends at " + right + " in " + content.width)
        var version = findChild(dialog, "aboutVersion")
        verify(version.mapToItem(content, version.width, 0).x <= content.width + 0.5)
        verify(dialog.y + dialog.height <= win.height)
        close(dialog)
    }
}
