import QtQuick 2.12
import QtTest 1.2
import Qt.labs.platform 1.1
import "mainwindow.js" as MainWindow

// The main window as the program opens it: tray, stored geometry, the header's module check.
TestCase {
    id: testCase
    name: "MainWindow"
    when: windowShown

    SignalSpy {
        id: checkSpy
        signalName: "received"
    }

    SignalSpy {
        id: notificationSpy
        signalName: "notification"
    }

    function init() {
        OrvoSim.reset()
        g_settings.ufName = "35 - SP - SÃO PAULO"
        var keys = ["x", "y", "width", "height"]
        for (var i = 0; i < keys.length; ++i)
            OrvoSim.setStoredValue("Ativador Orvo", keys[i], undefined)
    }

    function createWindow() {
        var win = MainWindow.open(testCase)
        checkSpy.target = findChild(win, "headerControl")
        checkSpy.clear()
        notificationSpy.target = findChild(win, "headerBar")
        notificationSpy.clear()
        return win
    }

    function test_trayLessPlatformIsWarned() {
        ignoreWarning("SystemTrayIcon: Not available on current platform")
        var win = createWindow()
        // The program runs on without a tray.
        tryCompare(win, "visible", true)
    }

    function test_storedGeometryFitsTheScreen_data() {
        return [
            { tag: "huge", x: 0, y: 0, width: 20000, height: 20000 },
            { tag: "far away", x: -30000, y: 50000, width: 640, height: 480 },
            { tag: "damaged", x: "abc", y: "?", width: "-5", height: "" },
            { tag: "fits", x: 10, y: 20, width: 400, height: 300, kept: true }
        ]
    }

    function test_storedGeometryFitsTheScreen(data) {
        OrvoSim.setStoredValue("Ativador Orvo", "x", data.x)
        OrvoSim.setStoredValue("Ativador Orvo", "y", data.y)
        OrvoSim.setStoredValue("Ativador Orvo", "width", data.width)
        OrvoSim.setStoredValue("Ativador Orvo", "height", data.height)
        var win = createWindow()
        tryCompare(win, "visible", true)
        var screen = Qt.application.screens[0]
        verify(win.width > 0 && win.width <= screen.width, win.width)
        verify(win.height > 0 && win.height <= screen.height, win.height)
        // The platform may shift the window by its frame.
        var frame = 10
        verify(win.x >= screen.virtualX && win.x + win.width <= screen.virtualX + screen.width + frame, win.x)
        verify(win.y >= screen.virtualY && win.y + win.height <= screen.virtualY + screen.height + frame, win.y)
        if (data.kept) {
            compare(win.x, data.x)
            compare(win.width, data.width)
        }
    }

    function test_moduleIndicator_data() {
        return [
            { tag: "SAT", payload: "000002|08000|SAT em operação||", colour: "light",
              told: ": SAT em operação (08000)" },
            { tag: "MFE", payload: "000002|08000|MFE em operação||", colour: "light",
              told: ": MFE em operação (08000)" },
            { tag: "SAT and TIMEOUT", payload: "000002|EEEEE|SAT TIMEOUT", colour: "dark",
              told: ": SAT TIMEOUT (EEEEE)" },
            { tag: "time-out", payload: "", colour: "dark", told: ": não respondeu a tempo" },
            { tag: "neither", payload: "000002|08099|Erro desconhecido||", colour: "light",
              told: ": Erro desconhecido (08099)" }
        ]
    }

    function test_moduleIndicator(data) {
        var win = createWindow()
        var header = findChild(win, "headerBar")
        var indicator = findChild(win, "statusModule")
        // The check a second after the window opens finds the module answering.
        checkSpy.wait(5000)
        compare(indicator.color, header.light)
        compare(header.g_ufName, "SP")

        if (data.payload === "")
            OrvoSim.setNextNull("ConsultarSAT")
        else
            OrvoSim.setNextAnswer("ConsultarSAT", data.payload)
        header.consultModule.start()
        checkSpy.wait(5000)
        compare(indicator.color, header[data.colour])
        // Every answer is also told through the tray, as a sentence about the module.
        compare(notificationSpy.count, 2)
        compare(notificationSpy.signalArguments[1][0], "Ativador Orvo")
        var module = g_settings.serialNumber === "" ? "Módulo" : "Módulo " + g_settings.serialNumber
        compare(notificationSpy.signalArguments[1][1], module + data.told)
    }

    function test_secondActivationDuringTheTimerSendsOneCheck() {
        var win = createWindow()
        tryCompare(win, "active", true)
        var header = findChild(win, "headerBar")
        verify(header.consultModule.running)
        // Activated again before the second is up (the offscreen platform never takes the
        // activation away, so the window is told again that it is active).
        wait(300)
        win.activeChanged()
        win.activeChanged()
        checkSpy.wait(5000)
        wait(1500)
        compare(checkSpy.count, 1)
    }

    function test_trayClickBringsTheWindowBack() {
        var win = createWindow()
        tryCompare(win, "visible", true)
        win.hide()
        verify(!win.visible)
        findChild(win, "trayIcon").activated(SystemTrayIcon.Trigger)
        tryCompare(win, "visible", true)
        tryCompare(win, "active", true)
    }

    function test_logViewerIsBuiltWhenItsTabIsChosen() {
        var win = createWindow()
        tryCompare(win, "visible", true)
        verify(findChild(win, "fiscalFunctions"))
        compare(findChild(win, "logViewPage"), null)
        var tabs = findChild(win, "tabBar")
        tabs.currentIndex = 1
        verify(findChild(win, "logViewPage"))
        // Back and forth keeps the one page.
        var page = findChild(win, "logViewPage")
        tabs.currentIndex = 0
        tabs.currentIndex = 1
        compare(findChild(win, "logViewPage"), page)
    }

    function test_closingHidesTheWindow() {
        var win = createWindow()
        tryCompare(win, "visible", true)
        // Closing is never refused: with its last window gone the program quits.
        win.close()
        tryCompare(win, "visible", false)
    }
}
