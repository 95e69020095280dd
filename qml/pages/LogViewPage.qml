import QtQuick 2.12
import QtQuick.Controls 2.12
import ExtractLog 1.0

// The module's own log on screen: extracted, narrowed by a keyword, sorted and saved.
Page {
    id: logViewPage
    objectName: "logViewPage"
    title: qsTr("Analisador de Logs")

    header: LogViewHeader {
        id: logHeader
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
