import QtQuick 2.15
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import Orvo.NetworkForm 1.0

// The cellular interface: the SIM card's access parameters.
ColumnLayout {
    id: gprsPage
    objectName: "gprsPage"

    property QtObject config: g_network.gprsConfig
    // What keeps the cellular parameters from going to the module, one line each.
    readonly property var problems: {
        var list = []
        function check(name, text) {
            var problem = NetworkForm.textProblem(text)
            if (problem !== "")
                list.push(name + ": " + problem)
        }
        check("Telefone", cellPhone.text)
        check("Usuário", user.text)
        check("Senha", password.text)
        check("APN", apn.text)
        return list
    }

    GroupBox {
        title: "Parâmetros de uso do SIM card-1"
        Layout.fillWidth: true
        Layout.topMargin: 10

        GridLayout {
            anchors.fill: parent
            columns: 2

            Label {
                text: "Telefone: "
            }
            TextField {
                id: cellPhone
                objectName: "cellPhone"
                Accessible.name: "Telefone"
                Layout.fillWidth: true
                // As a module's SIM settings take them: a dialling number, a short name and password,
                // an access point name of at most 100 characters.
                maximumLength: 20
                validator: RegularExpressionValidator { regularExpression: /[0-9+*#]*/ }
                inputMethodHints: Qt.ImhDialableCharactersOnly
                text: gprsPage.config.cellPhone
                onTextChanged: gprsPage.config.cellPhone = text
            }
            Label {
                text: "Usuário: "
            }
            TextField {
                id: user
                objectName: "user"
                Accessible.name: "Usuário"
                Layout.fillWidth: true
                maximumLength: 32
                text: gprsPage.config.user
                onTextChanged: gprsPage.config.user = text
            }
            Label {
                text: "Senha: "
            }
            TextField {
                id: password
                objectName: "password"
                Accessible.name: "Senha"
                Layout.fillWidth: true
                maximumLength: 32
                echoMode: showPassword.checked ? TextInput.Normal : TextInput.PasswordEchoOnEdit
                // A masked field clears itself on the first key it sees, Tab included: moving on
                // must not wipe what is stored.
                Keys.onTabPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                Keys.onBacktabPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
                text: gprsPage.config.password
                onTextChanged: gprsPage.config.password = text
            }
            Label {
                text: "APN: "
            }
            TextField {
                id: apn
                objectName: "apn"
                Accessible.name: "APN"
                Layout.fillWidth: true
                maximumLength: 100
                text: gprsPage.config.apn
                onTextChanged: gprsPage.config.apn = text
            }
            CheckBox {
                id: showPassword
                objectName: "showPassword"
                Layout.columnSpan: 2
                text: "Exibir senha"
            }
        }
    }
}
