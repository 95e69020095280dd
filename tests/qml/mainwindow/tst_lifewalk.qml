import QtQuick 2.12
import QtQuick.Controls 2.12
import QtTest 1.2
import "mainwindow.js" as MainWindow

// A module's whole life through the real window, against the substitute driver: a new module is
// activated, consulted, linked, tested end to end, blocked and unblocked, gets a new code, and
// reports its operational status.
TestCase {
    id: testCase
    name: "ModuleLife"
    when: windowShown

    readonly property string cnpj: "61099008000141"
    readonly property string cnpjSH: "16716114000172"

    property var win: null
    property var page: null

    SignalSpy {
        id: receivedSpy
        signalName: "received"
    }

    // The demo profile's signature: any 344 characters the substitute module takes.
    function signature() {
        var text = ""
        for (var i = 0; i < 4; ++i)
            text += "Ativador Orvo demo: software house " + cnpjSH + ", shop " + cnpj + ". "
        return Qt.btoa(text).substring(0, 344)
    }

    function initTestCase() {
        OrvoSim.reset()
        OrvoSim.factoryReset()
        g_settings.serialNumber = "900004019-19"
        g_settings.certificateType = "1 - AC-SAT"
        g_settings.ufName = "35 - SP - SÃO PAULO"
        g_settings.activateCode = "12345678"
        g_settings.cnpj = cnpj
        g_settings.cnpjSH = cnpjSH
        g_settings.cnpjSignature = signature()
        g_settings.active = false
        g_settings.linked = false
        g_settings.dllPath = OrvoSim.path
        g_settings.save()

        win = MainWindow.open(testCase)
        tryCompare(win, "visible", true)
        page = findChild(win, "fiscalFunctions")
        receivedSpy.target = findChild(page, "functionsControl")
    }

    // Presses a function and returns the answer's return code as the result dialog shows it.
    function run(button) {
        receivedSpy.clear()
        mouseClick(findChild(page, button))
        receivedSpy.wait(20000)
        var dialog = findChild(page, "resultDialog")
        verify(dialog.visible)
        compare(dialog.busy.running, false)
        var code = dialog.appendList.get(1).value
        dialog.close()
        tryCompare(dialog, "visible", false)
        return code
    }

    function flip(name) {
        var control = findChild(win, name)
        mouseClick(control)
        verify(control.checked)
    }

    function test_moduleLife() {
        compare(run("buttonActivate"), "04000")
        // The activation turned "Módulo Ativado?" on: from now on the module's own code is sent.
        verify(findChild(win, "switchActive").checked)
        compare(g_settings.active, true)
        compare(run("buttonConsult"), "08000")
        compare(run("buttonLink"), "13000")
        flip("switchLinked")
        compare(g_settings.linked, true)
        compare(run("buttonEndToEnd"), "09000")
        compare(run("buttonBlock"), "16000")
        compare(run("buttonUnblock"), "17000")

        mouseClick(findChild(page, "buttonChangeCode"))
        var changeKey = findChild(page, "dialogChangeKey")
        tryCompare(changeKey, "opened", true)
        findChild(changeKey, "newActCode").text = "87654321"
        findChild(changeKey, "confNewActCode").text = "87654321"
        receivedSpy.clear()
        changeKey.accept()
        receivedSpy.wait(20000)
        compare(findChild(page, "resultDialog").appendList.get(1).value, "18000")
        compare(g_settings.activateCode, "87654321")
        findChild(page, "resultDialog").close()
        tryCompare(findChild(page, "resultDialog"), "visible", false)

        // The status is asked with the new code.
        compare(run("buttonStatus"), "10000")
    }
}
