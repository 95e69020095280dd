import QtQml 2.12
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

    // The window's own steps; their debug lines are kept only when "orvo.ui" is enabled for debug.
    LoggingCategory {
        id: uiLog
        name: "orvo.ui"
        defaultLogLevel: LoggingCategory.Info
    }

    header: HeaderBar {
        id: headerBar
        objectName: "headerBar"
        onNotification: function (title, message) {
            trayIcon.showMessage(title, window.notificationText(message))
        }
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

    // Every write that failed (the settings, the database, a file) is said here until dismissed:
    // a change the technician saw accepted must not be lost without a word.
    Rectangle {
        id: writeBanner
        objectName: "writeBanner"
        readonly property string notice: typeof g_notices !== "undefined" ? g_notices.text : ""
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: visible ? bannerRow.implicitHeight + 16 : 0
        visible: notice !== ""
        color: "#b71c1c"
        z: 2

        RowLayout {
            id: bannerRow
            anchors.fill: parent
            anchors.margins: 8
            spacing: 10
            Label {
                objectName: "writeBannerText"
                Layout.fillWidth: true
                text: writeBanner.notice
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "white"
                Accessible.role: Accessible.AlertMessage
            }
            Button {
                objectName: "writeBannerClose"
                text: "Fechar aviso"
                flat: true
                Accessible.name: "Fechar o aviso de gravação"
                onClicked: g_notices.dismiss()
            }
        }
    }

    StackLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.top: writeBanner.bottom
        currentIndex: tabBar.currentIndex
        FiscalFunctions {
            id: fiscalFunctions
            onSettingsRequested: headerBar.startDialogSetting()
        }
        // Loaded from its file the first time its tab is chosen: the window's first frame needs
        // none of the log viewer's types.
        Loader {
            id: logViewLoader
            active: false
            source: "pages/LogViewPage.qml"
        }
    }

    Connections {
        target: tabBar
        function onCurrentIndexChanged() {
            if (tabBar.currentIndex === 1)
                logViewLoader.active = true
        }
    }

    // Desktop notifications on Linux read their text as markup: an answer holding a tag or an
    // image address would be obeyed there. Elsewhere the text is shown as it is.
    function notificationText(text) {
        if (Qt.platform.os !== "linux")
            return text
        return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }

    Component.onCompleted: {
        placement.fit(window)
        visible = true
        requestActivate()
    }

    onActiveChanged: {
        if (active) {
            console.debug(uiLog, "onActiveChanged")
            headerBar.consultModule.start()
        }
    }

    onClosing: {
        console.debug(uiLog, "onClosing")
        window.hide()
    }

    SystemTrayIcon {
        id: trayIcon
        objectName: "trayIcon"
        visible: true
        icon.name: "icon-on"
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
                console.warn(uiLog, "SystemTrayIcon: Not available on current platform")
            else if (!supportsMessages)
                console.warn(uiLog, "SystemTrayIcon: No message support")
            else
                console.debug(uiLog, "SystemTrayIcon: OK")
        }

        onActivated: function (reason) {
            console.debug(uiLog, "SystemTrayIcon.onActivated", reason)
            if (reason === SystemTrayIcon.Context) {
                console.debug(uiLog, "SystemTrayIcon.Context")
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
            trayIcon.showMessage("Ativador Orvo", window.notificationText(notice))
        }
    }
}
