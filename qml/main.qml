import QtQuick 2.12
import QtQuick.Window 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import Qt.labs.platform 1.1
import Qt.labs.settings 1.0
import Orvo.FiscalCode 1.0
import "pages"

ApplicationWindow {
    id: window
    visible: true
    width: Screen.width
    height: Screen.height

    Settings {
        property alias x: window.x
        property alias y: window.y
        property alias width: window.width
        property alias height: window.height
    }

    header: HeaderBar {
        id: headerBar
    }

    footer: TabBar {
        id: tabBar
        width: parent.width
        TabButton {
            text: "Funções Operacionais"
        }
        TabButton {
            text: "Visualizador de Logs"
        }
    }

    StackLayout {
        anchors.fill: parent
        currentIndex: tabBar.currentIndex
        FiscalFunctions {
        }
        LogViewPage {
        }
    }

    Component.onCompleted: requestActivate()

    onActiveChanged: {
        if (active) {
            console.log("onActiveChanged")
            headerBar.consultModule.start()
        }
    }

    onClosing: {
        console.log("onClosing")
        window.hide()
    }

    SystemTrayIcon {
        id: trayIcon
        visible: true
        iconName: "icon-on"
        tooltip: qsTr("Ativador - Orvo ") + Qt.application.version

        menu: Menu {
            id: zoomMenu
            MenuItem {
                text: "Sair"
                shortcut: StandardKey.Quit
                onTriggered: Qt.quit()
            }
        }

        Component.onCompleted: {
            if (!available)
                console.warn("SystemTrayIcon: Not available on current platform")
            else if (!supportsMessages)
                console.warn("SystemTrayIcon: No message support")
            else
                console.info("SystemTrayIcon: OK")
        }

        onActivated: {
            console.log("SystemTrayIcon.onActivated", reason)
            if (reason === SystemTrayIcon.Context) {
                console.log("SystemTrayIcon.Context")
            } else if (reason === SystemTrayIcon.Trigger) {
                window.show()
                window.raise()
                window.requestActivate()
            }
        }
        onMessageClicked: window.show()
    }

    // Said once by the program's log when the database cannot be written.
    Connections {
        target: typeof g_log !== "undefined" ? g_log : null
        function onDatabaseUnwritable(notice) {
            trayIcon.showMessage("Ativador Orvo", notice)
        }
    }
}
