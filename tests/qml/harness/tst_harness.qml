import QtQuick 2.12
import QtTest 1.2
import Orvo.FiscalCode 1.0
import Orvo.FiscalModule 1.0
import "qrc:/pages"

// The harness itself: the real pages load with the real types, and a request made from QML
// reaches the substitute driver.
TestCase {
    id: testCase
    name: "Harness"
    when: windowShown
    width: 1280
    height: 800

    Component {
        id: headerComponent
        HeaderBar {}
    }

    FiscalModule {
        id: module
    }

    SignalSpy {
        id: receivedSpy
        target: module
        signalName: "received"
    }

    function test_pagesLoad_data() {
        return [
            { tag: "HeaderBar", url: "qrc:/pages/HeaderBar.qml" },
            { tag: "FiscalFunctions", url: "qrc:/pages/FiscalFunctions.qml" },
            { tag: "ModuleSettingsPage", url: "qrc:/pages/ModuleSettingsPage.qml" },
            { tag: "NetworkConfigPage", url: "qrc:/pages/NetworkConfigPage.qml" },
            { tag: "LogViewPage", url: "qrc:/pages/LogViewPage.qml" }
        ]
    }

    function test_pagesLoad(data) {
        var component = Qt.createComponent(data.url)
        compare(component.status, Component.Ready, component.errorString())
        var page = createTemporaryObject(component, testCase)
        verify(page !== null)
    }

    function test_requestReachesSubstituteDriver() {
        compare(g_settings.dllPath, OrvoSim.path)
        module.setDll(g_settings.dllPath)
        module.sendMessage(FiscalCode.CONSULTAR_SAT, "")
        receivedSpy.wait(10000)
        compare(receivedSpy.count, 1)
        var obj = receivedSpy.signalArguments[0][0]
        compare(obj.code, "ConsultarSAT")
        verify(obj.payload.indexOf("08000") >= 0, obj.payload)
        verify(OrvoSim.lastCall().indexOf("ConsultarSAT|") === 0, OrvoSim.lastCall())
    }
}
