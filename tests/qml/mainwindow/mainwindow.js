// The program's main window for a test, its connectivity checks kept on this machine (nothing
// listens on the discard port, so both report a failure), its driver the substitute one.
function open(testCase) {
    g_settings.dllPath = OrvoSim.path
    var component = Qt.createComponent("qrc:/main.qml")
    testCase.compare(component.status, Component.Ready, component.errorString())
    var win = testCase.createTemporaryObject(component, testCase)
    testCase.verify(win)
    // Before the event loop runs: the checks start from it.
    var ntp = testCase.findChild(win, "ntpTest")
    ntp.host = "127.0.0.1"
    ntp.port = 9
    var server = testCase.findChild(win, "serverTest")
    server.spHost = "127.0.0.1"
    server.ceHost = "127.0.0.1"
    server.spPort = 9
    server.cePort = 9
    return win
}
