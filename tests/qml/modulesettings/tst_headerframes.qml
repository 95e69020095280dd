import QtQuick 2.12
import QtQuick.Controls 2.12
import QtTest 1.2
import "qrc:/pages"

// The two pages in the header's own dialogs, opened from its buttons.
ModuleSettingsFixture {
    id: testCase
    name: "HeaderFrames"

    Component {
        id: headerComponent
        HeaderBar {
            width: 1000
        }
    }

    function initTestCase() {
        storeModules()
    }

    function init() {
        storeModule(inUse)
        g_network.lanConfig.enable = true
        g_network.lanConfig.lanType = "DHCP"
        g_network.lanConfig.lanIP = "10.0.0.5"
        g_network.saveData()
    }

    property Item header: null

    function openDialog(button, name) {
        header = createTemporaryObject(headerComponent, testCase)
        verify(header !== null)
        click(find(header, button))
        var dialog = find(header, name)
        tryCompare(dialog, "opened", true)
        return dialog
    }

    function test_settingsOkSavesClosesAndChecksTheModule() {
        var dialog = openDialog("settingsButton", "settingsDialog")
        var page = find(dialog, "moduleSettingsPage")
        typeInto(find(page, "actCode"), "codigo-pelo-cabecalho")
        click(find(page, "bOk"))
        tryCompare(dialog, "visible", false)
        // The module is asked at once whether it answers with what was saved.
        verify(find(header, "timerConsultModule").running)
        g_settings.loadFromRegister()
        compare(g_settings.activateCode, "codigo-pelo-cabecalho")
    }

    function test_settingsCancelPutsBackTheStoredModule() {
        var dialog = openDialog("settingsButton", "settingsDialog")
        var page = find(dialog, "moduleSettingsPage")
        typeInto(find(page, "actCode"), "abandonado")
        choose(find(page, "cmbManufactorer"), "Tanca")
        compare(OrvoSim.driverInForce(), "")
        click(find(page, "bCancel"))
        tryCompare(dialog, "visible", false)
        settingsAre(inUse)
        compare(OrvoSim.driverInForce(), inUse.dll)
    }

    function test_networkSaveWaitsForWholeAddresses() {
        var dialog = openDialog("networkButton", "networkDialog")
        var page = find(dialog, "networkConfigPage")
        var lan = find(page, "lanpage")
        choose(find(lan, "cmbLanType"), "IPFIX")
        var ip = find(lan, "ip")
        typeInto(ip, "10.1")
        var save = dialog.standardButton(Dialog.Save)
        compare(save.enabled, false)
        typeInto(ip, "10.1.2.3")
        compare(save.enabled, true)
        click(save)
        tryCompare(dialog, "visible", false)
        compare(OrvoSim.storedValue("Ativador Orvo", "GROUP_NETWORK/GROUP_NETWORK_LAN/LAN_IP"), "10.1.2.3")
        compare(OrvoSim.storedValue("Ativador Orvo", "GROUP_NETWORK/GROUP_NETWORK_LAN/LAN_TYPE"), "IPFIX")
    }

    function test_networkCancelLeavesTheStoredConfigurationInForce() {
        var dialog = openDialog("networkButton", "networkDialog")
        var page = find(dialog, "networkConfigPage")
        var lan = find(page, "lanpage")
        choose(find(lan, "cmbLanType"), "IPFIX")
        typeInto(find(lan, "ip"), "172.16.0.1")
        click(dialog.standardButton(Dialog.Cancel))
        tryCompare(dialog, "visible", false)
        compare(OrvoSim.storedValue("Ativador Orvo", "GROUP_NETWORK/GROUP_NETWORK_LAN/LAN_IP"), "10.0.0.5")
        tryCompare(g_network.lanConfig, "lanType", "DHCP")
        compare(g_network.lanConfig.lanIP, "10.0.0.5")
    }
}
