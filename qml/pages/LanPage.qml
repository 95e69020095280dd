import QtQml 2.12
import QtQuick 2.15
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import QtQuick.Layouts 1.12
import Orvo.ModuleForm 1.0
import Orvo.NetworkForm 1.0

// Addressing and proxy of one IP interface: the cable's, or (inside the Wi-Fi page) the Wi-Fi's.
ColumnLayout {
    id: lanPage
    objectName: "lanPage"
    spacing: 4

    LoggingCategory {
        id: uiLog
        name: "orvo.ui"
        defaultLogLevel: LoggingCategory.Info
    }

    property QtObject config: g_network.lanConfig
    // The Wi-Fi page shows "DHCP" for a type that is neither; the cable page shows nothing.
    property bool dhcpWhenUnknown: false
    readonly property var lanTypes: ["DHCP", "IPFIX"]
    readonly property color warning: Material.color(Material.Red)

    // What keeps this interface's addressing from being sent as it stands, one line each.
    readonly property var problems: {
        var list = []
        function check(field, name, problem) {
            if (field.enabled && problem !== "")
                list.push(name + ": " + problem)
        }
        check(ip, "IP", ip.problem)
        check(mask, "Máscara", mask.problem)
        check(gateway, "Gateway", gateway.problem)
        check(dns1, "DNS1", dns1.problem)
        check(dns2, "DNS2", dns2.problem)
        check(proxyIP, "IP do proxy", proxyIP.problem)
        check(proxyPort, "Porta do proxy", proxyPort.problem)
        check(proxyUser, "Usuário do proxy", NetworkForm.textProblem(proxyUser.text))
        check(password, "Senha do proxy", NetworkForm.textProblem(password.text))
        return list
    }

    // Red while the field holds something that cannot be sent; otherwise the style's own colour.
    function textColor(field, problem) {
        if (!field.enabled)
            return field.Material.hintTextColor
        return problem !== "" ? warning : field.Material.foreground
    }

    function typeIndex(type) {
        var index = lanTypes.indexOf(type)
        return index < 0 && dhcpWhenUnknown ? 0 : index
    }

    // A type the module does not know is stored as the one the page shows, so what is saved is
    // what the technician saw.
    function settleType() {
        if (dhcpWhenUnknown && lanTypes.indexOf(config.lanType) < 0)
            config.lanType = lanTypes[0]
    }

    Component.onCompleted: {
        console.debug(uiLog, "LanPage", parent ? parent.width : 0, parent ? parent.height : 0)
        console.debug(uiLog, "Lanpage", config.proxy)
    }

    // A dotted address; it edits the property named by `key` of the configuration. Digits and
    // dots only, as a mask would take, but without one: a masked field's select-all and End stop
    // short of the blanks, so an address could neither be cleared nor retyped cleanly.
    component AddressField: TextField {
        id: addressField
        property string key
        readonly property string problem: NetworkForm.addressProblem(text)
        maximumLength: 15
        validator: RegularExpressionValidator { regularExpression: /[0-9.]*/ }
        inputMethodHints: Qt.ImhPreferNumbers
        Layout.preferredWidth: 150
        text: key !== "" ? lanPage.config[key] : ""
        color: lanPage.textColor(addressField, problem)
        onTextChanged: {
            if (key !== "")
                lanPage.config[key] = text
        }
        onActiveFocusChanged: {
            if (!activeFocus)
                cursorPosition = 0
        }
        // An address copied from a message often brings a blank or the line's end along.
        Keys.onPressed: function (event) {
            if (event.matches(StandardKey.Paste)) {
                event.accepted = true
                var pasted = ModuleForm.clipboardText().trim()
                if (/^[0-9.]+$/.test(pasted)) {
                    remove(selectionStart, selectionEnd)
                    insert(cursorPosition, pasted)
                }
            }
        }
    }

    GroupBox {
        title: "LAN"
        Layout.fillWidth: true
        Layout.topMargin: 10

        GridLayout {
            anchors.fill: parent
            columns: 4
            rows: 4
            columnSpacing: 10

            ComboBox {
                id: cmbLanType
                objectName: "cmbLanType"
                Accessible.name: "Tipo de LAN"
                Layout.columnSpan: 4
                Layout.preferredWidth: 200
                model: lanPage.lanTypes
                currentIndex: lanPage.typeIndex(lanPage.config.lanType)
                displayText: qsTr("Tipo LAN: ") + currentText
                onActivated: lanPage.config.lanType = currentText
            }

            Label {
                id: ipfix
                objectName: "ipfix"
                text: "IP :"
                enabled: lanPage.config.lanType === "IPFIX"
            }
            AddressField {
                id: ip
                objectName: "ip"
                Accessible.name: "Endereço IP"
                key: "lanIP"
                enabled: ipfix.enabled
            }
            Label {
                text: "DNS1 :"
                enabled: ipfix.enabled
            }
            AddressField {
                id: dns1
                objectName: "dns1"
                Accessible.name: "DNS 1"
                key: "lanDNS1"
                enabled: ipfix.enabled
            }
            Label {
                text: "Máscara :"
                enabled: ipfix.enabled
            }
            AddressField {
                id: mask
                objectName: "mask"
                Accessible.name: "Máscara da sub-rede"
                key: "lanMask"
                enabled: ipfix.enabled
            }
            Label {
                text: "DNS2 :"
                enabled: ipfix.enabled
            }
            AddressField {
                id: dns2
                objectName: "dns2"
                Accessible.name: "DNS 2"
                key: "lanDNS2"
                enabled: ipfix.enabled
            }
            Label {
                text: "Gateway :"
                enabled: ipfix.enabled
            }
            AddressField {
                id: gateway
                objectName: "gateway"
                Accessible.name: "Gateway"
                key: "lanGW"
                enabled: ipfix.enabled
            }
        }
    }

    GroupBox {
        title: "Proxy"
        Layout.fillWidth: true

        ColumnLayout {
            anchors.fill: parent

            ComboBox {
                id: cmbProxy
                objectName: "cmbProxy"
                Accessible.name: "Proxy"
                Layout.preferredWidth: 350
                model: ["0 - Não usa proxy", "1 - Proxy com configuração", "2 - Proxy transparente"]
                currentIndex: lanPage.config.proxy
                displayText: qsTr("Tipo proxy: ") + currentText
                onActivated: lanPage.config.proxy = index
            }

            RowLayout {
                id: proxy1
                objectName: "proxy1"
                enabled: lanPage.config.proxy === 1 || lanPage.config.proxy === 2
                Label {
                    text: "IP :"
                }
                AddressField {
                    id: proxyIP
                    objectName: "proxyIP"
                    Accessible.name: "IP do proxy"
                    key: "proxyIP"
                    enabled: proxy1.enabled
                }
                Label {
                    text: "Porta :"
                }
                TextField {
                    id: proxyPort
                    objectName: "proxyPort"
                    Accessible.name: "Porta do proxy"
                    readonly property string problem: NetworkForm.portProblem(text)
                    maximumLength: 5
                    validator: RegularExpressionValidator { regularExpression: /[0-9]{0,5}/ }
                    inputMethodHints: Qt.ImhDigitsOnly
                    text: lanPage.config.proxyPort
                    color: lanPage.textColor(proxyPort, problem)
                    onTextChanged: lanPage.config.proxyPort = text
                }
            }

            RowLayout {
                id: proxy2
                objectName: "proxy2"
                enabled: lanPage.config.proxy === 1
                Label {
                    text: "Usuário :"
                }
                TextField {
                    id: proxyUser
                    objectName: "proxyUser"
                    Accessible.name: "Usuário do proxy"
                    maximumLength: 32
                    text: lanPage.config.proxyUser
                    onTextChanged: lanPage.config.proxyUser = text
                }
                Label {
                    text: "Senha :"
                }
                TextField {
                    id: password
                    objectName: "password"
                    Accessible.name: "Senha do proxy"
                    maximumLength: 32
                    echoMode: showPassword.checked ? TextInput.Normal : TextInput.PasswordEchoOnEdit
                    // A masked field clears itself on the first key it sees, Tab included: moving on
                    // must not wipe what is stored.
                    Keys.onTabPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                    Keys.onBacktabPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
                    text: lanPage.config.proxyPassWord
                    onTextChanged: lanPage.config.proxyPassWord = text
                }
            }

            RowLayout {
                enabled: proxy2.enabled
                CheckBox {
                    id: showPassword
                    objectName: "showPassword"
                    text: "Exibir senha"
                }
            }
        }
    }
}
