import QtQuick 2.12
import QtQuick.Controls 2.12
import ExtractLog 1.0
import Orvo.Ui 1.0

// The module's own log on screen: extracted, narrowed by a keyword, sorted and saved.
Page {
    id: logViewPage
    objectName: "logViewPage"
    title: qsTr("Analisador de Logs")

    header: LogViewHeader {
        id: logHeader
    }

    // The page's module control, the table's rows and their sorted and narrowed view.
    LogViewController {
        id: logController
        objectName: "logController"
        settings: g_settings
        columnTitles: [qsTr("Data/Hora"), qsTr("Número de série"), qsTr("Processo"), qsTr("Tipo"),
            qsTr("Descrição")]
    }

    ExtractLog {
        id: extractLog
    }

    LogViewContent {
        id: logViewContent
        anchors.fill: parent
    }

    BusyIndicator {
        id: busyIndicator
        objectName: "busyIndicator"
        running: false
        z: 1
        anchors.centerIn: parent

        function start() {
            running = true
        }

        function stop() {
            running = false
        }
    }
}
