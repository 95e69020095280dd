import QtQuick 2.12
import QtQuick.Controls 2.12
import QtTest 1.2

// Every screen and dialog at the two screen sizes technicians have, with a neutral demo module:
// each dialog stands inside the window. With ORVO_SCREENSHOT_DIR set, each is also saved as a
// picture there, "<screen>-<width>x<height>.png" (scripts/screenshots.sh makes the docs' ones).
TestCase {
    id: testCase
    name: "Screens"
    when: windowShown

    readonly property string folder: OrvoSim.environment("ORVO_SCREENSHOT_DIR")
    // Where the demo module's files seem to be: a technician's home, not a developer's checkout.
    readonly property string home: OrvoSim.environment("ORVO_SCREENSHOT_HOME") !== ""
                                   ? OrvoSim.environment("ORVO_SCREENSHOT_HOME") : OrvoSim.root + "/home"
    readonly property string driver: home + "/drivers/libsatsim.so"

    property var win: null
    property string size: ""

    SignalSpy {
        id: receivedSpy
        signalName: "received"
    }

    function initTestCase() {
        verify(OrvoSim.copyFile(OrvoSim.path, driver))
        verify(OrvoSim.makePath(home + "/logs"))
        verify(OrvoSim.makePath(home + "/Documentos"))
    }

    function demoModule(uf) {
        OrvoSim.reset()
        g_settings.serialNumber = "900004019-19"
        g_settings.manufactorer = "NB-ORBITAL"
        g_settings.dllPath = driver
        g_settings.logDllPath = home + "/logs"
        g_settings.activateCode = "12345678"
        g_settings.cnpj = "61.099.008/0001-41"
        g_settings.cnpjSH = "16.716.114/0001-72"
        g_settings.cnpjSignature = "U0lHTkFUVVJBLURFLURFTU9OU1RSQUNBTw=="
        g_settings.certificateType = "1 - AC-SAT"
        g_settings.ufName = uf || "35 - SP - SÃO PAULO"
        g_settings.active = true
        g_settings.linked = true
        g_settings.save()
        g_network.lanConfig.enable = true
        g_network.lanConfig.lanType = "DHCP"
        g_network.wifiConfig.enable = true
        g_network.gprsConfig.enable = false
        g_network.saveData()
    }

    function freshProfile() {
        OrvoSim.reset()
        OrvoSim.factoryReset()
        g_settings.serialNumber = ""
        g_settings.dllPath = ""
        g_settings.logDllPath = ""
        g_settings.activateCode = ""
        g_settings.cnpj = ""
        g_settings.cnpjSH = ""
        g_settings.cnpjSignature = ""
        g_settings.ufName = ""
        g_settings.active = false
        g_settings.linked = false
        g_settings.save()
    }

    function openWindow(width, height) {
        size = width + "x" + height
        var component = Qt.createComponent("qrc:/main.qml")
        compare(component.status, Component.Ready, component.errorString())
        win = createTemporaryObject(component, testCase)
        verify(win)
        // The connectivity checks stay on this machine, where nothing answers them.
        var ntp = findChild(win, "ntpTest")
        ntp.host = "127.0.0.1"
        ntp.port = 9
        var server = findChild(win, "serverTest")
        server.spHost = "127.0.0.1"
        server.ceHost = "127.0.0.1"
        server.spPort = 9
        server.cePort = 9
        win.width = width
        win.height = height
        tryCompare(win, "visible", true)
        // The header's first check of the module has answered.
        receivedSpy.target = findChild(win, "headerControl")
        receivedSpy.clear()
        receivedSpy.wait(10000)
        return win
    }

    function inside(item, name) {
        var p = item.mapToItem(win.contentItem.parent, 0, 0)
        verify(p.x >= -0.5 && p.y >= -0.5, name + " starts outside the window")
        verify(p.x + item.width <= win.width + 0.5, name + " ends past the window's right edge at " + size)
        verify(p.y + item.height <= win.height + 0.5, name + " ends below the window at " + size)
    }

    function shot(name) {
        wait(400)
        if (folder === "")
            return
        var path = folder + "/" + name + "-" + size + ".png"
        var saved = false
        win.contentItem.parent.grabToImage(function(result) {
            saved = result.saveToFile(path)
        })
        tryVerify(function() { return saved }, 5000, "could not save " + path)
    }

    // Nothing above it may push "Diagnóstico" under the tab bar.
    function diagnosisInSight() {
        var button = findChild(win, "buttonDiagnosis")
        var bottom = button.mapToItem(win.contentItem, 0, button.height).y
        var tabs = findChild(win, "tabBar").mapToItem(win.contentItem, 0, 0).y
        verify(bottom <= tabs + 0.5, "Diagnóstico ends at " + bottom + ", under the tab bar at " + tabs + " at " + size)
    }

    function openDialog(button, name) {
        mouseClick(findChild(win, button))
        var dialog = findChild(win, name)
        verify(dialog, name)
        tryCompare(dialog, "opened", true)
        inside(dialog.contentItem.parent, name)
        return dialog
    }

    function closeDialog(dialog) {
        dialog.close()
        tryCompare(dialog, "visible", false)
    }

    function press(name) {
        var functions = findChild(win, "functionsControl")
        var spy = createTemporaryQmlObject("import QtTest 1.2; SignalSpy { signalName: \"received\" }", testCase)
        spy.target = functions
        // A window's search follows QObject children only; the page's follows its items.
        var button = findChild(findChild(win, "fiscalFunctions"), name)
        verify(button, name)
        mouseClick(button)
        spy.wait(20000)
        var dialog = findChild(win, "resultDialog")
        tryCompare(dialog, "opened", true)
        inside(dialog.contentItem.parent, name)
        return dialog
    }

    function test_screens_data() {
        return [
            { tag: "1366x768", width: 1366, height: 768 },
            { tag: "1920x1080", width: 1920, height: 1080 }
        ]
    }

    function test_screens(data) {
        // A first start: nothing configured.
        freshProfile()
        openWindow(data.width, data.height)
        verify(findChild(win, "setupNotice").visible)
        diagnosisInSight()
        shot("first-start")
        var settings = openDialog("openSettings", "settingsDialog")
        shot("first-start-settings")
        closeDialog(settings)
        win.destroy()
        wait(100)

        // The demo module, answering.
        demoModule()
        openWindow(data.width, data.height)
        verify(!findChild(win, "setupNotice").visible)
        shot("functions")
        // Where the keyboard is, as a technician moving with Tab sees it.
        var focused = findChild(findChild(win, "fiscalFunctions"), "buttonStatus")
        focused.forceActiveFocus(Qt.TabFocusReason)
        tryCompare(focused, "visualFocus", true)
        shot("keyboard-focus")

        var status = press("buttonStatus")
        shot("status")
        closeDialog(status)

        OrvoSim.setNextAnswer("BloquearSAT", "000041|16098|SAT em processamento. Tente novamente.||")
        var busy = press("buttonBlock")
        verify(findChild(busy, "resultHint").visible)
        shot("busy-answer")
        closeDialog(busy)

        OrvoSim.setNextNull("ConsultarSAT")
        var timeout = press("buttonConsult")
        shot("timeout-answer")
        closeDialog(timeout)

        mouseClick(findChild(findChild(win, "fiscalFunctions"), "buttonChangeCode"))
        var changeCode = findChild(win, "dialogChangeKey")
        tryCompare(changeCode, "opened", true)
        inside(changeCode.contentItem.parent, "change-code")
        shot("change-code")
        // A "|" would reach the module as a cut field: the dialog says so and will not send.
        findChild(changeCode, "showPassword").checked = true
        findChild(changeCode, "newActCode").text = "novo|codigo9"
        findChild(changeCode, "confNewActCode").text = "novo|codigo9"
        tryCompare(changeCode.standardButton(Dialog.Ok), "enabled", false)
        shot("change-code-refused")
        closeDialog(changeCode)

        settings = openDialog("settingsButton", "settingsDialog")
        shot("module-settings")
        var fileDialog = findChild(settings, "fileDialog")
        mouseClick(findChild(settings, "editDllPath"))
        tryCompare(fileDialog, "opened", true)
        inside(fileDialog.contentItem.parent, "driver chooser")
        shot("driver-chooser")
        closeDialog(fileDialog)
        var settingsCode = findChild(settings, "actCode")
        settingsCode.forceActiveFocus()
        settingsCode.text = "1234|5678"
        compare(findChild(settings, "bOk").enabled, false)
        // Leaving the field says why.
        findChild(settings, "cnpjCompany").forceActiveFocus()
        var codeTip = findChild(settings, "tipActCode")
        tryCompare(codeTip, "opened", true)
        verify(codeTip.text.indexOf("|") >= 0, codeTip.text)
        shot("module-settings-refused")
        codeTip.close()
        settingsCode.text = "12345678"
        closeDialog(settings)

        var about = openDialog("aboutButton", "aboutDialog")
        shot("about")
        closeDialog(about)
        win.destroy()
        wait(100)

        // A CE module has the three interfaces.
        demoModule("23 - CE - CEARÁ")
        g_settings.manufactorer = "Elgin"
        g_settings.save()
        openWindow(data.width, data.height)
        var network = openDialog("networkButton", "networkDialog")
        var page = findChild(network, "networkConfigPage")
        shot("network-cable")
        mouseClick(findChild(page, "titleWifi"))
        shot("network-wifi")
        mouseClick(findChild(page, "titleGprs"))
        shot("network-cellular")
        // A proxy password with a "|" is refused before anything is sent.
        mouseClick(findChild(page, "titleLan"))
        g_network.lanConfig.proxy = 1
        g_network.lanConfig.proxyIP = "10.0.0.1"
        g_network.lanConfig.proxyPort = "3128"
        g_network.lanConfig.proxyUser = "tecnico"
        g_network.lanConfig.proxyPassWord = "senha|1234"
        findChild(findChild(page, "lanpage"), "showPassword").checked = true
        tryCompare(findChild(page, "problem"), "visible", true)
        shot("network-refused")
        closeDialog(network)
        g_network.readData()

        // A save that cannot reach the disk is said in the window until dismissed.
        var networkFile = OrvoSim.root + "/config/NB-ORBITAL/Ativador Orvo.conf"
        OrvoSim.removeFile(networkFile)
        verify(OrvoSim.makePath(networkFile))
        g_network.saveData()
        var banner = findChild(win, "writeBanner")
        tryCompare(banner, "visible", true)
        diagnosisInSight()
        shot("write-failure")
        verify(OrvoSim.removePath(networkFile))
        mouseClick(findChild(win, "writeBannerClose"))
        tryCompare(banner, "visible", false)
        g_network.saveData()

        // The module's log on the second tab.
        verify(OrvoSim.makePath(OrvoSim.root + "/simulator"))
        verify(OrvoSim.writeTextFile(OrvoSim.root + "/simulator/fault", "log=300"))
        findChild(win, "tabBar").currentIndex = 1
        var logPage = findChild(win, "logViewPage")
        verify(logPage)
        shot("logview-empty")
        var extract = findChild(win, "extractButton")
        var logModule = findChild(win, "logFiscalModule")
        var spy = createTemporaryQmlObject("import QtTest 1.2; SignalSpy { signalName: \"received\" }", testCase)
        spy.target = logModule
        mousePress(extract)
        spy.wait(20000)
        mouseRelease(extract)
        shot("logview-table")
        OrvoSim.removeFile(OrvoSim.root + "/simulator/fault")
        win.destroy()
        wait(100)
    }
}
