import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import QtQuick.Layouts 1.12
import Orvo.Ui 1.0

// The module settings in a dialog of their own, made the first time they open.
Dialog {
    id: settingsDialog
    objectName: "settingsDialog"
    title: "Configurações do módulo"
    parent: Overlay.overlay
    modal: true
    focus: true
    clip: true
    // Esc is Cancel: what was typed is dropped.
    closePolicy: Popup.CloseOnEscape
    width: Math.min(parent.width, parent.height)
    height: parent.height - 2 * y
    x: Math.round((parent.width - width) / 2)
    y: Math.round(parent.height / 20)
    onClosed: settingsPage.closedAside()

    // The settings were stored with "Ok".
    signal saved()

    ModuleSettingsPage {
        id: settingsPage
        anchors.fill: parent
        onFinished: function (stored) {
            settingsDialog.close()
            if (stored)
                settingsDialog.saved()
        }
    }
}
