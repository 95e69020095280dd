import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import QtQuick.Layouts 1.12
import Orvo.NetworkForm 1.0

// The Wi-Fi network the module joins, then the Wi-Fi's own addressing and proxy.
ColumnLayout {
    id: wifiPage
    objectName: "wifiPage"
    spacing: 4

    property QtObject config: g_network.wifiConfig
    readonly property var securityTypes: ["Nenhum", "WEP", "WPA-PERSONAL", "WPA2-PERSONAL", "WPA-ENTERPRISE"]

    readonly property var problems: {
        var list = []
        if (ssid.text.trim() === "")
            list.push(qsTr("Nome da Rede: informe o nome da rede"))
        else if (NetworkForm.textProblem(ssid.text) !== "")
            list.push(qsTr("Nome da Rede: ") + NetworkForm.textProblem(ssid.text))
        if (securityTypes.indexOf(config.privacy) < 0)
            list.push(qsTr("Tipo de Segurança: escolha um"))
        if (NetworkForm.textProblem(code.text) !== "")
            list.push(qsTr("Código de Acesso: ") + NetworkForm.textProblem(code.text))
        return list.concat(lanGroups.problems)
    }

    function settleType() {
        lanGroups.settleType()
    }

    GroupBox {
        title: "Wireless"
        Layout.fillWidth: true
        Layout.topMargin: 10

        GridLayout {
            anchors.fill: parent
            columns: 2
            columnSpacing: 2
            rowSpacing: 2

            Label {
                text: "Nome da Rede (SSID):"
            }
            TextField {
                id: ssid
                objectName: "ssid"
                Accessible.name: "Nome da rede (SSID)"
                Layout.fillWidth: true
                // The longest names and keys a module takes.
                maximumLength: 32
                text: wifiPage.config.ssid
                onTextChanged: wifiPage.config.ssid = text
            }
            ComboBox {
                id: cmbSecurity
                objectName: "cmbSecurity"
                Accessible.name: "Segurança da rede Wi-Fi"
                Layout.columnSpan: 2
                Layout.fillWidth: true
                model: wifiPage.securityTypes
                currentIndex: wifiPage.securityTypes.indexOf(wifiPage.config.privacy)
                displayText: qsTr("Tipo de Segurança: ") + currentText
                onActivated: wifiPage.config.privacy = currentText
            }

            Label {
                text: "Código de Acesso: "
            }
            TextField {
                id: code
                objectName: "code"
                Accessible.name: "Código de acesso da rede Wi-Fi"
                Layout.fillWidth: true
                maximumLength: 64
                echoMode: showCode.checked ? TextInput.Normal : TextInput.PasswordEchoOnEdit
                // A masked field clears itself on the first key it sees, Tab included: moving on
                // must not wipe what is stored.
                Keys.onTabPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                Keys.onBacktabPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
                text: wifiPage.config.code
                onTextChanged: wifiPage.config.code = text
            }
            CheckBox {
                id: showCode
                objectName: "showCode"
                Layout.columnSpan: 2
                text: "Exibir senha"
            }
        }
    }

    LanPage {
        id: lanGroups
        objectName: "wifiLan"
        Layout.fillWidth: true
        config: wifiPage.config.lanConfig
        dhcpWhenUnknown: true
    }
}
