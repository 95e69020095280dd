import QtQuick 2.12
import QtQuick.Window 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import Qt.labs.platform 1.1
import Qt.labs.settings 1.0
import Orvo.FiscalCode 1.0
import Orvo.Ui 1.0
import "pages"

ApplicationWindow {
    id: window
    objectName: "mainWindow"
    // Shown as soon as the stored geometry has been fitted to a screen.
    visible: false
    width: Screen.width
    height: Screen.height

    Settings {
        id: geometry
        property alias x: window.x
        property alias y: window.y
        property alias width: window.width
        property alias height: window.height
    }

    WindowPlacement {
        id: placement
    }

    header: HeaderBar {
        id: headerBar
        objectName: "headerBar"
        onNotification: trayIcon.showMessage(title, message)
    }

    footer: TabBar {
        id: tabBar
        objectName: "tabBar"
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
            id: fiscalFunctions
            onSettingsRequested: headerBar.startDialogSetting()
        }
        // Built the first time its tab is chosen: the log viewer's table costs start-up time that
        // the first page does not need.
        Loader {
            id: logViewLoader
            active: false
            sourceComponent: Component {
                LogViewPage {
                }
            }
        }
    }

    Connections {
        target: tabBar
        function onCurrentIndexChanged() {
            if (tabBar.currentIndex === 1)
                logViewLoader.active = true
        }
    }

    Component.onCompleted: {
        placement.fit(window)
        visible = true
        requestActivate()
    }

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
        objectName: "trayIcon"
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
