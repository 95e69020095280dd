import QtQuick 2.12
import QtQuick.Controls 2.12
import QtTest 1.2
import "qrc:/pages"
import "../support"

// The network dialog's page inside a frame like the header's (Save and Cancel), driven through
// its controls.
PageTestCase {
    id: testCase
    name: "NetworkConfig"

    readonly property string declaration: "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"

    Component {
        id: frameComponent
        Dialog {
            id: dialog
            property alias page: page
            modal: true
            closePolicy: Popup.NoAutoClose
            standardButtons: Dialog.Save | Dialog.Cancel
            width: 900
            height: 860
            NetworkConfigPage {
                id: page
                anchors.fill: parent
            }
            onAccepted: {
                g_network.saveData()
                close()
            }
            onRejected: {
                console.log("Cancel clicked")
                close()
            }
        }
    }

    Component {
        id: pageComponent
        NetworkConfigPage {
            width: 900
            height: 800
        }
    }

    // A stored configuration to start from: every interface in use or none, DHCP, no proxy.
    function storeNetwork(enabled) {
        var lan = g_network.lanConfig
        var wifi = g_network.wifiConfig
        var gprs = g_network.gprsConfig
        var addressings = [lan, wifi.lanConfig]
        for (var i = 0; i < addressings.length; ++i) {
            var a = addressings[i]
            a.lanType = "DHCP"
            a.lanIP = "10.0.0.5"
            a.lanMask = "255.0.0.0"
            a.lanGW = "10.0.0.1"
            a.lanDNS1 = "10.0.0.2"
            a.lanDNS2 = "10.0.0.3"
            a.proxy = 0
            a.proxyIP = "0.0.0.0"
            a.proxyPort = "00000"
            a.proxyUser = ""
            a.proxyPassWord = ""
        }
        lan.enable = enabled
        lan.priority = 1
        wifi.enable = enabled
        wifi.priority = 2
        wifi.ssid = "Loja"
        wifi.privacy = "WPA2-PERSONAL"
        wifi.code = "chave-antiga"
        gprs.enable = enabled
        gprs.priority = 3
        gprs.cellPhone = "0"
        gprs.user = "0"
        gprs.password = "0"
        gprs.apn = ".com"
        g_network.saveData()
    }

    function initTestCase() {
        OrvoSim.captureLog()
    }

    function init() {
        g_settings.ufName = "23 - CE - CEARÁ"
        g_settings.manufactorer = "Elgin"
        storeNetwork(true)
    }

    function cleanup() {
        g_settings.loadFromRegister()
    }

    function openDialog() {
        var dialog = createTemporaryObject(frameComponent, testCase)
        verify(dialog !== null)
        dialog.open()
        tryCompare(dialog, "opened", true)
        return dialog
    }

    function showTab(page, name, index) {
        var tab = find(page, name)
        // The switch and the priority fill the middle of the tab; its edge selects it.
        mouseClick(tab, 4, 4)
        compare(find(page, "tabBar").currentIndex, index)
    }

    function storedXml() {
        g_network.readData()
        return g_network.packToXml()
    }

    function test_tabsByStateAndMaker_data() {
        return [
            { tag: "35", uf: "35 - SP - SÃO PAULO", maker: "Elgin", wifi: false, gprs: false },
            { tag: "23", uf: "23 - CE - CEARÁ", maker: "Elgin", wifi: true, gprs: true },
            { tag: "23, NB-ORBITAL", uf: "23 - CE - CEARÁ", maker: "NB-ORBITAL", wifi: false, gprs: true },
            { tag: "35, NB-ORBITAL", uf: "35 - SP - SÃO PAULO", maker: "NB-ORBITAL", wifi: false, gprs: false }
        ]
    }

    function test_tabsByStateAndMaker(data) {
        g_settings.ufName = data.uf
        g_settings.manufactorer = data.maker
        var page = createTemporaryObject(pageComponent, testCase)
        compare(find(page, "tabLan").visible, true)
        compare(find(page, "tabWifi").visible, data.wifi)
        compare(find(page, "tabGprs").visible, data.gprs)
        // A hidden tab leaves no gap: the visible ones share the bar.
        var shown = 1 + (data.wifi ? 1 : 0) + (data.gprs ? 1 : 0)
        verify(find(page, "tabLan").width > find(page, "tabBar").width / shown - 10)
    }

    function test_uncheckedInterfaceIsDisabled_data() {
        return [
            { tag: "Cabo", tab: "tabLan", index: 0, check: "chkLan", page: "lanpage", combo: "cmb1", config: "lanConfig" },
            { tag: "Wi-Fi", tab: "tabWifi", index: 1, check: "chkWifi", page: "wifipage", combo: "cmb2", config: "wifiConfig" },
            { tag: "GPRS1", tab: "tabGprs", index: 2, check: "chkGprs", page: "gprspage", combo: "cmb3", config: "gprsConfig" }
        ]
    }

    function test_uncheckedInterfaceIsDisabled(data) {
        var page = createTemporaryObject(pageComponent, testCase)
        showTab(page, data.tab, data.index)
        var check = find(page, data.check)
        var config = g_network[data.config]
        var xml = config.packToXml()
        verify(xml.length > 0)
        compare(find(page, data.page).enabled, true)
        compare(find(page, data.combo).enabled, true)

        click(check)
        compare(config.enable, false)
        compare(find(page, data.page).enabled, false)
        compare(find(page, data.combo).enabled, false)
        compare(config.packToXml(), "")

        // The values wait for the interface to come back.
        click(check)
        compare(config.enable, true)
        compare(find(page, data.page).enabled, true)
        compare(config.packToXml(), xml)
    }

    // From the stored 1, 2, 3; each row is one choice, then the three priorities.
    function test_priorities_data() {
        return [
            { tag: "Wi-Fi first", choices: [["cmb2", "1"]], lan: 2, wifi: 1, gprs: 3 },
            { tag: "cellular first", choices: [["cmb3", "1"]], lan: 2, wifi: 3, gprs: 1 },
            { tag: "cellular first, then cable second", choices: [["cmb3", "1"], ["cmb1", "2"]], lan: 2, wifi: 3, gprs: 1 },
            { tag: "cable second", choices: [["cmb1", "2"]], lan: 2, wifi: 1, gprs: 3 },
            { tag: "cable last", choices: [["cmb1", "3"]], lan: 3, wifi: 1, gprs: 2 },
            { tag: "cellular second", choices: [["cmb3", "2"]], lan: 1, wifi: 3, gprs: 2 },
            { tag: "cable first again", choices: [["cmb3", "1"], ["cmb1", "1"]], lan: 1, wifi: 2, gprs: 3 }
        ]
    }

    function test_priorities(data) {
        var page = createTemporaryObject(pageComponent, testCase)
        for (var i = 0; i < data.choices.length; ++i)
            choose(find(page, data.choices[i][0]), data.choices[i][1])
        compare(g_network.lanConfig.priority, data.lan)
        compare(g_network.wifiConfig.priority, data.wifi)
        compare(g_network.gprsConfig.priority, data.gprs)
        compare(find(page, "cmb1").currentText, String(data.lan))
        compare(find(page, "cmb2").currentText, String(data.wifi))
        compare(find(page, "cmb3").currentText, String(data.gprs))
    }

    function test_fixedAddressFields() {
        var page = createTemporaryObject(pageComponent, testCase)
        var lan = find(page, "lanpage")
        var ip = find(lan, "ip")
        compare(ip.enabled, false)
        choose(find(lan, "cmbLanType"), "IPFIX")
        compare(g_network.lanConfig.lanType, "IPFIX")
        compare(ip.enabled, true)
        compare(find(lan, "ipfix").enabled, true)
        typeInto(ip, "192.168.0.10")
        compare(ip.text, "192.168.0.10")
        compare(g_network.lanConfig.lanIP, "192.168.0.10")
        choose(find(lan, "cmbLanType"), "DHCP")
        compare(ip.enabled, false)
    }

    // A store that never saw a type ("0"): the cable shows none and keeps its fields shut; the
    // Wi-Fi shows DHCP and keeps DHCP, so what is saved is what was shown.
    function test_typeNeverChosen() {
        g_network.lanConfig.lanType = "0"
        g_network.wifiConfig.lanConfig.lanType = "0"
        g_network.saveData()
        var page = createTemporaryObject(pageComponent, testCase)
        var lan = find(page, "lanpage")
        compare(find(lan, "cmbLanType").currentIndex, -1)
        compare(find(lan, "ip").enabled, false)
        compare(g_network.lanConfig.lanType, "0")
        var wifi = find(page, "wifipage")
        compare(find(wifi, "cmbLanType").currentText, "DHCP")
        compare(g_network.wifiConfig.lanConfig.lanType, "DHCP")
    }

    function test_proxyRows_data() {
        return [
            { tag: "no proxy", choice: "0 - Não usa proxy", type: 0, address: false, credentials: false },
            { tag: "with configuration", choice: "1 - Proxy com configuração", type: 1, address: true, credentials: true },
            { tag: "transparent", choice: "2 - Proxy transparente", type: 2, address: true, credentials: false }
        ]
    }

    function test_proxyRows(data) {
        var page = createTemporaryObject(pageComponent, testCase)
        var lan = find(page, "lanpage")
        if (data.type === 0)
            choose(find(lan, "cmbProxy"), "1 - Proxy com configuração")
        choose(find(lan, "cmbProxy"), data.choice)
        compare(g_network.lanConfig.proxy, data.type)
        compare(find(lan, "proxy1").enabled, data.address)
        compare(find(lan, "proxy2").enabled, data.credentials)
        compare(find(lan, "showPassword").enabled, data.credentials)
    }

    function test_showPassword_data() {
        return [
            { tag: "cable proxy", tab: "tabLan", index: 0, page: "lanpage", field: "password", check: "showPassword", proxy: true },
            { tag: "Wi-Fi key", tab: "tabWifi", index: 1, page: "wifipage", field: "code", check: "showCode", proxy: false },
            { tag: "Wi-Fi proxy", tab: "tabWifi", index: 1, page: "wifiLan", field: "password", check: "showPassword", proxy: true },
            { tag: "cellular", tab: "tabGprs", index: 2, page: "gprspage", field: "password", check: "showPassword", proxy: false }
        ]
    }

    function test_showPassword(data) {
        var page = createTemporaryObject(pageComponent, testCase)
        showTab(page, data.tab, data.index)
        var holder = find(page, data.page)
        if (data.proxy)
            choose(find(holder, "cmbProxy"), "1 - Proxy com configuração")
        var field = find(holder, data.field)
        var check = find(holder, data.check)
        compare(field.echoMode, TextInput.PasswordEchoOnEdit)
        click(check)
        compare(field.echoMode, TextInput.Normal)
        click(check)
        compare(field.echoMode, TextInput.PasswordEchoOnEdit)
    }

    // What the dialog's Save stores gives back exactly the configuration documents the module
    // takes, in the order of the priorities chosen.
    function test_saveStoresWhatTheModuleGets() {
        storeNetwork(false)
        var dialog = openDialog()
        var page = dialog.page

        var lan = find(page, "lanpage")
        click(find(page, "chkLan"))
        choose(find(lan, "cmbLanType"), "IPFIX")
        typeInto(find(lan, "ip"), "192.168.0.10")
        typeInto(find(lan, "mask"), "255.255.255.0")
        typeInto(find(lan, "gateway"), "192.168.0.1")
        typeInto(find(lan, "dns1"), "8.8.8.8")
        typeInto(find(lan, "dns2"), "8.8.4.4")
        choose(find(lan, "cmbProxy"), "1 - Proxy com configuração")
        typeInto(find(lan, "proxyIP"), "192.168.0.2")
        typeInto(find(lan, "proxyPort"), "3128")
        typeInto(find(lan, "proxyUser"), "loja")
        typeInto(find(lan, "password"), "s&nh<a")

        showTab(page, "tabWifi", 1)
        var wifi = find(page, "wifipage")
        click(find(page, "chkWifi"))
        typeInto(find(wifi, "ssid"), "Loja \"Centro\"")
        choose(find(wifi, "cmbSecurity"), "WPA2-PERSONAL")
        typeInto(find(wifi, "code"), "c0d1g0&")

        showTab(page, "tabGprs", 2)
        var gprs = find(page, "gprspage")
        click(find(page, "chkGprs"))
        typeInto(find(gprs, "cellPhone"), "11999990000")
        typeInto(find(gprs, "user"), "claro")
        typeInto(find(gprs, "password"), "cl<ro")
        typeInto(find(gprs, "apn"), "claro.com.br")
        choose(find(page, "cmb3"), "1")

        var save = dialog.standardButton(Dialog.Save)
        compare(save.enabled, true)
        mouseClick(save)
        tryCompare(dialog, "visible", false)

        // What is in memory plays no part: the store alone gives the text.
        g_network.lanConfig.lanIP = "1.1.1.1"
        var cellular = declaration + "<config><tipoInter>GPR1</tipoInter><tipoLan>DHCP</tipoLan>"
            + "<phone>11999990000</phone><APN>claro.com.br</APN><usuario>claro</usuario>"
            + "<senha>cl&lt;ro</senha><proxy>0</proxy></config>"
        var cable = declaration + "<config><tipoInter>ETHE</tipoInter><tipoLan>IPFIX</tipoLan>"
            + "<lanIP>192.168.0.10</lanIP><lanMask>255.255.255.0</lanMask><lanGW>192.168.0.1</lanGW>"
            + "<lanDNS1>8.8.8.8</lanDNS1><lanDNS2>8.8.4.4</lanDNS2><proxy>1</proxy>"
            + "<proxy_ip>192.168.0.2</proxy_ip><proxy_porta>3128</proxy_porta>"
            + "<proxy_user>loja</proxy_user><proxy_senha>s&amp;nh&lt;a</proxy_senha></config>"
        var wireless = declaration + "<config><tipoInter>WIFI</tipoInter><tipoLan>DHCP</tipoLan><proxy>0</proxy>"
            + "<SSID>Loja &quot;Centro&quot;</SSID><codigo>c0d1g0&amp;</codigo><seg>WPA2-PERSONAL</seg></config>"
        compare(storedXml(), cellular + "|" + cable + "|" + wireless)
        compare(g_network.lanConfig.packToXml(), cable)
    }

    function test_cancelChangesNothingStored() {
        var keys = ["GROUP_NETWORK/LAN_ENABLE", "GROUP_NETWORK/GROUP_NETWORK_LAN/PRIORITY",
                    "GROUP_NETWORK/GROUP_NETWORK_LAN/LAN_TYPE", "GROUP_NETWORK/GROUP_NETWORK_LAN/LAN_IP",
                    "GROUP_NETWORK/GROUP_NETWORK_LAN/PROXY_TYPE", "GROUP_NETWORK/GROUP_NETWORK_LAN/PROXY_PASSWORD",
                    "GROUP_NETWORK/GROUP_NETWORK_WIFI/SSID", "GROUP_NETWORK/GROUP_NETWORK_WIFI/GPRS_CODE",
                    "GROUP_NETWORK/GROUP_NETWORK_WIFI/PRIORITY", "GROUP_NETWORK/GROUP_NETWORK_GPRS/APN",
                    "GROUP_NETWORK/GROUP_NETWORK_GPRS/PRIORITY", "GROUP_NETWORK/GROUP_NETWORK_GPRS/GPRS_PASSWORD"]
        var before = keys.map(function(key) { return OrvoSim.storedValue("Ativador Orvo", key) })
        var xml = storedXml()

        var dialog = openDialog()
        var page = dialog.page
        var lan = find(page, "lanpage")
        choose(find(lan, "cmbLanType"), "IPFIX")
        typeInto(find(lan, "ip"), "172.16.0.9")
        choose(find(lan, "cmbProxy"), "1 - Proxy com configuração")
        typeInto(find(lan, "password"), "nova")
        choose(find(page, "cmb3"), "1")
        showTab(page, "tabWifi", 1)
        typeInto(find(find(page, "wifipage"), "ssid"), "Outra")
        click(find(page, "chkGprs"))
        verify(g_network.packToXml() !== xml)

        mouseClick(dialog.standardButton(Dialog.Cancel))
        tryCompare(dialog, "visible", false)
        var after = keys.map(function(key) { return OrvoSim.storedValue("Ativador Orvo", key) })
        compare(after, before)
        // Nor does anything abandoned stay in force until the next opening.
        tryVerify(function() { return g_network.packToXml() === xml })
    }

    // An address left half typed is named, and Save waits until it is whole.
    function test_halfTypedAddress_data() {
        return [
            { tag: "cable IP", tab: "tabLan", index: 0, page: "lanpage", field: "ip", typed: "192.168", whole: "192.168.0.1",
              message: "Cabo - IP: endereço incompleto" },
            { tag: "cable mask", tab: "tabLan", index: 0, page: "lanpage", field: "mask", typed: "255.255.300.0",
              whole: "255.255.255.0", message: "Cabo - Máscara: cada número do endereço vai de 0 a 255" },
            { tag: "Wi-Fi gateway", tab: "tabWifi", index: 1, page: "wifiLan", field: "gateway", typed: "10.", whole: "10.0.0.1",
              message: "Wi-Fi - Gateway: endereço incompleto" }
        ]
    }

    function test_halfTypedAddress(data) {
        var dialog = openDialog()
        var page = dialog.page
        showTab(page, data.tab, data.index)
        var holder = find(page, data.page)
        choose(find(holder, "cmbLanType"), "IPFIX")
        var field = find(holder, data.field)
        typeInto(field, data.typed)
        var problem = find(page, "problem")
        compare(problem.visible, true)
        compare(problem.text, data.message)
        // Said once, above the buttons, not again inside the page.
        compare(shownTexts(dialog, data.message.split(" - ")[1]), 1)
        var save = dialog.standardButton(Dialog.Save)
        compare(save.enabled, false)

        typeInto(field, data.whole)
        compare(problem.visible, false)
        compare(save.enabled, true)

        // Back to DHCP the fields are not sent, so a half-typed one no longer matters.
        typeInto(field, data.typed)
        choose(find(holder, "cmbLanType"), "DHCP")
        compare(save.enabled, true)
        mouseClick(dialog.standardButton(Dialog.Cancel))
    }

    // F5 holds for the network passwords too: typed, shown, saved and packed, none reaches the
    // program's log in clear.
    function test_passwordsNeverLogged() {
        var secrets = { lan: "ProxyCabo#71", wifiProxy: "ProxyWifi#72", wifi: "ChaveWifi#73", gprs: "Celular#74" }
        var dialog = openDialog()
        var page = dialog.page
        var lan = find(page, "lanpage")
        choose(find(lan, "cmbProxy"), "1 - Proxy com configuração")
        typeInto(find(lan, "password"), secrets.lan)
        click(find(lan, "showPassword"))

        showTab(page, "tabWifi", 1)
        var wifi = find(page, "wifipage")
        typeInto(find(wifi, "code"), secrets.wifi)
        click(find(wifi, "showCode"))
        var wifiLan = find(page, "wifiLan")
        choose(find(wifiLan, "cmbProxy"), "1 - Proxy com configuração")
        typeInto(find(wifiLan, "password"), secrets.wifiProxy)

        showTab(page, "tabGprs", 2)
        typeInto(find(find(page, "gprspage"), "password"), secrets.gprs)
        choose(find(page, "cmb2"), "1")
        mouseClick(dialog.standardButton(Dialog.Save))
        tryCompare(dialog, "visible", false)
        verify(g_network.packToXml().length > 0)
        storedXml()

        // The log is there and readable: what the page said about the priorities is in it.
        verify(OrvoSim.logCount("cmb2") > 0)
        for (var name in secrets)
            compare(OrvoSim.logCount(secrets[name]), 0, name)
    }

    // How many visible texts inside `root` hold `text`.
    function shownTexts(root, text) {
        var count = 0
        function walk(item) {
            if (!item.visible)
                return
            if (item.text !== undefined && typeof item.text === "string" && item.font !== undefined
                    && item.text.indexOf(text) >= 0 && item.contentItem === undefined)
                ++count
            for (var i = 0; i < item.children.length; ++i)
                walk(item.children[i])
        }
        walk(root.contentItem)
        if (root.footer)
            walk(root.footer)
        return count
    }

    // A tab's title shows its page and leaves its interface as it was; its box switches the
    // interface and shows the page too.
    function test_wholeTabShowsItsPage() {
        g_settings.ufName = "23 - CE - CEARÁ"
        g_settings.manufactorer = "Elgin"
        var page = createTemporaryObject(pageComponent, testCase)
        var tabs = find(page, "tabBar")
        compare(tabs.currentIndex, 0)
        var wifiOn = g_network.wifiConfig.enable
        click(find(page, "titleWifi"))
        compare(tabs.currentIndex, 1)
        compare(g_network.wifiConfig.enable, wifiOn)

        var gprsOn = g_network.gprsConfig.enable
        click(find(page, "chkGprs"))
        compare(tabs.currentIndex, 2)
        compare(g_network.gprsConfig.enable, !gprsOn)
        click(find(page, "chkGprs"))
        compare(g_network.gprsConfig.enable, gprsOn)

        // The priority box of a tab shows its page as well.
        mouseClick(find(page, "cmb1"))
        compare(tabs.currentIndex, 0)
        keyClick(Qt.Key_Escape)
    }
}
