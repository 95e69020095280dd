import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12

// The cellular interface: the SIM card's access parameters.
ColumnLayout {
    id: gprsPage
    objectName: "gprsPage"

    property QtObject config: g_network.gprsConfig
    readonly property var problems: []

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
                objectName: "cellPhone"
                Layout.fillWidth: true
                inputMethodHints: Qt.ImhDialableCharactersOnly
                text: gprsPage.config.cellPhone
                onTextChanged: gprsPage.config.cellPhone = text
            }
            Label {
                text: "Usuário: "
            }
            TextField {
                objectName: "user"
                Layout.fillWidth: true
                text: gprsPage.config.user
                onTextChanged: gprsPage.config.user = text
            }
            Label {
                text: "Senha: "
            }
            TextField {
                id: password
                objectName: "password"
                Layout.fillWidth: true
                echoMode: showPassword.checked ? TextInput.Normal : TextInput.PasswordEchoOnEdit
                text: gprsPage.config.password
                onTextChanged: gprsPage.config.password = text
            }
            Label {
                text: "APN: "
            }
            TextField {
                objectName: "apn"
                Layout.fillWidth: true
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
