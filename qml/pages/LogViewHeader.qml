import QtQml 2.12
import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12

ColumnLayout {
    id: logViewHeader
    spacing: 10

    LoggingCategory {
        id: uiLog
        name: "orvo.ui"
        defaultLogLevel: LoggingCategory.Info
    }

    property alias checkBox: checkBox

    RowLayout {
        spacing: 10
        Layout.fillWidth: true
        Layout.topMargin: 10

        Label {
            text: "Selecione o log:"
            font.bold: true
            font.pixelSize: 20
            Layout.leftMargin: 20
        }

        // The module's log is the only source for now; the others are named so the technician
        // knows where they will be.
        ComboBox {
            objectName: "logSource"
            Accessible.name: "Log a extrair"
            Layout.fillWidth: true
            Layout.rightMargin: 20
            model: [qsTr("Módulo Fiscal"), qsTr("Driver MFE"), qsTr("Integrador"), qsTr("Agente Orvo")]
            currentIndex: 0
            enabled: false
            onActivated: console.debug(uiLog, currentText)
        }
    }

    CheckBox {
        id: checkBox
        objectName: "advancedBox"
        text: "Avançado"
        checked: false
        visible: false
    }
}
