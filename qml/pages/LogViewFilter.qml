import QtQml 2.12
import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import QtQuick.Window 2.12
import FontAwesome 1.0

ColumnLayout {
    id: logViewFilter
    objectName: "logViewFilter"
    spacing: 1

    LoggingCategory {
        id: uiLog
        name: "orvo.ui"
        defaultLogLevel: LoggingCategory.Info
    }

    // The message of the module's last answer.
    readonly property string result: logController.result

    // Narrows the shown rows to the keyword; a shorter keyword that the filter already holds
    // leaves it as it is, and only an empty box shows every row again.
    function applyKeyword() {
        logController.applyKeyword(searchBox.text)
    }

    function folderName(path) {
        var parts = String(path).split("/")
        return parts[parts.length - 1] !== "" ? parts[parts.length - 1] : path
    }

    function chooseFolder() {
        folderDialog.currentFolder = logController.saveFolderUrl
        folderDialog.open()
    }

    PathChooser {
        id: folderDialog
        objectName: "saveFolderDialog"
        title: qsTr("Pasta onde salvar o log")
        selectFolder: true
        onChosen: function (url) {
            logController.saveFolder = url
        }
    }

    function extract() {
        control.showProgress(0)
        progressBar.runnig()
        logController.extract()
    }

    // Every shown row, as sorted and filtered, one "…|" line each, in a file named after the
    // serial number of the first, in the chosen folder.
    function save() {
        if (logController.proxyModel.count === 0)
            return
        saveButton.showProgress(0)
        progressBar.runnig()
        logController.save()
        saveButton.showProgress(1)
        progressBar.stop()
        saveMessage.open()
    }

    // A press-and-hold button whose progress shows the work the hold started once the button is
    // let go; the hold itself always starts from nothing.
    component HoldButton: DelayButton {
        id: holdButton
        property real work: 0

        function showProgress(value) {
            work = value
            if (!pressed)
                progress = value
        }

        checkable: false
        font.family: FontAwesome.fontFamilySolid
        // Only a hold animates: letting go shows the work's progress at once.
        transition: pressed ? holdTransition : null
        onPressedChanged: {
            if (pressed)
                progress = 0
        }
        onReleased: progress = work
        onCanceled: progress = work

        Transition {
            id: holdTransition
            NumberAnimation {
                duration: holdButton.delay * (1.0 - holdButton.progress)
            }
        }
    }

    Connections {
        target: logController

        function onProgressChanged() {
            control.showProgress(logController.progress)
        }
        function onExtractingChanged() {
            if (!logController.extracting)
                progressBar.stop()
        }
    }

    Connections {
        target: extractLog

        function onResult(data) {
            console.debug(uiLog, "Cheguei")
            logController.sourceModel.clear()
            logController.sourceModel.appendRows(data)
            progressBar.stop()
            tableView.resizeColumnsToContents()
        }
    }

    Timer {
        id: timerText
        objectName: "timerText"
        interval: 500
        running: false
        repeat: false
        onTriggered: logViewFilter.applyKeyword()
    }

    RowLayout {
        spacing: 10
        Layout.fillWidth: true

        TextField {
            id: searchBox
            objectName: "searchBox"
            Accessible.name: "Filtrar por palavras-chave"
            placeholderText: "Filtre palavras chaves."
            Layout.margins: 20
            Layout.preferredWidth: Window.width * 0.2
            inputMethodHints: Qt.ImhNoPredictiveText
            onTextChanged: timerText.restart()
        }

        HoldButton {
            id: control
            objectName: "extractButton"
            readonly property bool requestTx: logController.requestTx
            readonly property bool requestRx: logController.requestRx
            property bool timeout: false
            enabled: !logController.extracting
            text: FontAwesome.database + " Extrair Log " + (progress * 100).toFixed(2) + "%"
            ToolTip.visible: hovered
            ToolTip.timeout: 5000
            // A hold starts it: a passing click on a customer's counter must not.
            ToolTip.text: qsTr("Mantenha pressionado até a barra encher para trazer o log do módulo para a tabela.")
            Accessible.name: qsTr("Extrair Log")
            Accessible.description: ToolTip.text
            onActivated: logViewFilter.extract()
        }

        Label {
            objectName: "extractingLabel"
            font.family: FontAwesome.fontFamilySolid
            font.pixelSize: 14
            text: FontAwesome.checkSquare + qsTr(" Extraindo log ...")
            visible: control.requestTx && !control.requestRx
        }

        Label {
            objectName: "resultLabel"
            font.family: FontAwesome.fontFamilySolid
            font.pixelSize: 14
            text: FontAwesome.checkSquare + " " + logViewFilter.result
            // The module's own words: shown as they came, never read as markup.
            textFormat: Text.PlainText
            visible: control.requestRx
        }

        // What to check or do about that answer.
        Label {
            objectName: "hintLabel"
            Layout.maximumWidth: Window.width * 0.3
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            font.pixelSize: 14
            text: logController.hint
            visible: text !== ""
        }

        Button {
            objectName: "clearButton"
            flat: true
            Layout.leftMargin: 20
            font.family: FontAwesome.fontFamilySolid
            text: FontAwesome.eraser + "  " + qsTr("Limpar Tabela")
            ToolTip.visible: hovered
            ToolTip.timeout: 5000
            ToolTip.text: qsTr("Limpa a tabela.")
            Accessible.name: qsTr("Limpar Tabela")
            onClicked: logController.clear()
        }

        HoldButton {
            id: saveButton
            objectName: "saveButton"
            Layout.leftMargin: 20
            text: FontAwesome.save + " Salvar Log " + (progress * 100).toFixed(2) + "%"
            Accessible.name: qsTr("Salvar Log")
            Accessible.description: qsTr("Mantenha pressionado para salvar as linhas mostradas na pasta escolhida.")
            ToolTip.visible: hovered && !saveMessage.visible
            ToolTip.delay: 500
            ToolTip.timeout: 5000
            ToolTip.text: Accessible.description
            // Rows hidden by the keyword are not saved; with none shown there is nothing to save.
            enabled: logController.sourceModel.count > 0 && logController.proxyModel.count > 0
            onActivated: logViewFilter.save()

            // Says where the log went, or that it could not be written there; only after the
            // write has been tried.
            ToolTip {
                id: saveMessage
                objectName: "saveMessage"
                readonly property bool failed: logController.saveFailed
                text: logController.saveMessage
                timeout: 5000
            }
        }

        // Where "Salvar Log" writes; a click chooses another folder, remembered for next time.
        Button {
            id: folderButton
            objectName: "saveFolderButton"
            flat: true
            font.family: FontAwesome.fontFamilySolid
            text: FontAwesome.folderOpen + "  " + logViewFilter.folderName(logController.saveFolder)
            Accessible.name: qsTr("Pasta onde o log é salvo: ") + logController.saveFolder
            ToolTip.visible: hovered
            ToolTip.timeout: 5000
            ToolTip.text: qsTr("Pasta onde o log é salvo: ") + logController.saveFolder
            onClicked: logViewFilter.chooseFolder()
        }

        Pane {
            Layout.fillWidth: true
        }
    }
}
