import QtQml 2.12
import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import QtQuick.Layouts 1.12
import Orvo.Ui 1.0

// The network configuration in a dialog of its own, made the first time it opens.
Dialog {
    objectName: "networkDialog"
    parent: Overlay.overlay
    modal: true
    clip: true
    focus: true
    // Esc is Cancel: the page reloads what is stored when it is hidden.
    closePolicy: Popup.CloseOnEscape
    standardButtons: Dialog.Save | Dialog.Cancel
    width: Math.round(2 / 3 * Math.min(parent.width, parent.height))
    height: Math.round(0.9 * Math.min(parent.width, parent.height))
    x: Math.round((parent.width - width) / 2)
    y: Math.round(0.01 * parent.height)
    onAccepted: g_network.saveData()
    onRejected: console.debug(uiLog, "Cancel clicked")

    LoggingCategory {
        id: uiLog
        name: "orvo.ui"
        defaultLogLevel: LoggingCategory.Info
    }

    NetworkConfigPage {
        anchors.fill: parent
    }
}
