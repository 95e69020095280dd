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

    function rectOf(item, root) {
        var p = item.mapToItem(root, 0, 0)
        return { x: p.x, y: p.y, w: item.width, h: item.height }
    }

    function apart(a, b) {
        return a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y
    }

    // The state's circle stands between the glyph and the serial number, touching neither.
    function test_stateBadgeHidesNothing() {
        header = createTemporaryObject(headerComponent, testCase, { width: 1366 })
        header.g_ufName = "SP"
        var buttons = ["statusModule", "sefazService"]
        for (var i = 0; i < buttons.length; ++i) {
            var button = find(header, buttons[i])
            var badge = rectOf(find(button, "badge"), header)
            var glyph = rectOf(find(button, "glyph"), header)
            verify(apart(badge, glyph), buttons[i] + ": the circle covers the glyph")
            var caption = find(button, "caption")
            if (caption.visible) {
                var text = rectOf(caption, header)
                verify(badge.x + badge.w + 2 <= text.x + caption.leftPadding, buttons[i] + ": the circle touches the caption")
            }
            // Inside its button, which the header shows whole.
            verify(badge.x >= rectOf(button, header).x)
            verify(badge.x + badge.w <= rectOf(button, header).x + button.width)
        }
    }

    // The "?" circles say what is not known yet, and why.
    function test_unknownStateIsExplained() {
        var keptUf = g_settings.ufName
        header = createTemporaryObject(headerComponent, testCase)
        var module = find(header, "statusModule")
        compare(header.g_ufName, "?")
        verify(module.ToolTip.text.indexOf("primeira consulta") > 0, module.ToolTip.text)
        g_settings.ufName = ""
        verify(module.ToolTip.text.indexOf("não foi escolhido") > 0, module.ToolTip.text)
        header.g_ufName = "CE"
        compare(module.ToolTip.text, "Comunicação com módulo fiscal")
        g_settings.ufName = keptUf
    }
}
