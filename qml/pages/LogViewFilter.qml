import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import QtQuick.Window 2.12
import FontAwesome 1.0
import Orvo.FiscalCode 1.0
import Orvo.FiscalModule 1.0
import Orvo.Ui 1.0

ColumnLayout {
    id: logViewFilter
    objectName: "logViewFilter"
    spacing: 1

    // The message of the module's last answer.
    property string result: ""
    // What to check or do about that answer (a time-out, a busy module...); empty when nothing.
    property string hint: ""

    AnswerAdvice {
        id: advice
    }

    readonly property var savedRoles: ["serialnumber", "datetime", "process", "type", "details"]

    // Sets, "[" included, are how a wildcard says a character itself: what the technician types
    // is looked for as typed, brackets, question marks and all.
    function keywordPattern(text) {
        return text.replace(/[\[\]?]/g, function (c) {
            return "[" + c + "]"
        })
    }

    // Narrows the shown rows to the keyword; a shorter keyword that the filter already holds
    // leaves it as it is, and only an empty box shows every row again.
    function applyKeyword() {
        var text = searchBox.text
        if (text === "") {
            proxyModel.filterString = "*"
            return
        }
        var keyword = keywordPattern(text)
        if (proxyModel.filterString.indexOf(keyword) < 0 && sourceModel.count > 0)
            proxyModel.filterString = "*" + keyword + "*"
    }

    function extract() {
        control.enabled = false
        control.showProgress(0)
        logViewFilter.result = ""
        logViewFilter.hint = ""
        control.requestRx = false
        control.requestTx = false
        proxyModel.clear()
        sourceModel.clear()
        progressBar.runnig()
        var code = g_settings.active ? g_settings.activateCode : "73519246"
        fiscalModule.serialNumber = g_settings.serialNumber
        fiscalModule.setDll(g_settings.dllPath)
        fiscalModule.sendMessage(FiscalCode.EXTRAIR_LOG, code)
    }

    // Every shown row, as sorted and filtered, one "…|" line each, in a file named after the
    // serial number of the first.
    function save() {
        if (proxyModel.count === 0)
            return
        saveButton.showProgress(0)
        progressBar.runnig()
        var text = proxyModel.rowsText(savedRoles, "|", "\n")
        saveButton.showProgress(1)
        progressBar.stop()
        // A serial number is no place for folders.
        var name = String(proxyModel.get(0).serialnumber).replace(/[\/\\]/g, "_")
        g_fileio.setPath(name + ".txt")
        var path = g_fileio.absolutePath()
        if (g_fileio.write(text)) {
            saveMessage.failed = false
            saveMessage.text = qsTr("Log salvo na raiz da aplicação!") + "\n" + path
        } else {
            saveMessage.failed = true
            saveMessage.text = qsTr("Não foi possível gravar o arquivo do log:") + "\n" + path
        }
        console.log("Salvar Log", saveMessage.text)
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

    FiscalModule {
        id: fiscalModule
        objectName: "logFiscalModule"

        onRequestTx: {
            console.log("onRequestTx")
            control.requestTx = true
        }
        onRequestRx: {
            console.log("onRequestRx", data)
            control.requestRx = data
        }
        onTimeout: {
            console.log("onTimeout")
            control.requestRx = true
        }
        // The log's rows a batch at a time, each batch with the progress after it.
        onAppendRecords: {
            sourceModel.appendRecords(records)
            control.showProgress(progress)
        }
        onReceived: {
            control.enabled = true
            progressBar.stop()
            // The answer carries the whole log; three fields are all the message needs.
            var fields = obj.payload.split("|", 4)
            logViewFilter.result = fields.length > 2 ? fields[2] : ""
            logViewFilter.hint = advice.hint(fields.join("|"))
            console.log("FiscalModule", logViewFilter.result)
        }
        onNewActivationCodeChanged: {
            g_settings.activateCode = fiscalModule.newActivationCode
            g_settings.save()
        }
    }

    Connections {
        target: extractLog

        function onResult(data) {
            console.log("Cheguei")
            sourceModel.clear()
            sourceModel.appendRows(data)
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
            placeholderText: "Filtre palavras chaves."
            Layout.margins: 20
            Layout.preferredWidth: Window.width * 0.2
            inputMethodHints: Qt.ImhNoPredictiveText
            onTextChanged: timerText.restart()
        }

        HoldButton {
            id: control
            objectName: "extractButton"
            property bool requestTx: false
            property bool requestRx: false
            property bool timeout: false
            text: FontAwesome.database + " Extrair Log " + (progress * 100).toFixed(2) + "%"
            ToolTip.visible: hovered
            ToolTip.timeout: 5000
            ToolTip.text: qsTr("Extrai logs do módulo e atualizar a base de dados local.")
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
            visible: control.requestRx
        }

        Label {
            objectName: "hintLabel"
            Layout.maximumWidth: Window.width * 0.3
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            font.pixelSize: 14
            text: logViewFilter.hint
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
            onClicked: sourceModel.clear()
        }

        HoldButton {
            id: saveButton
            objectName: "saveButton"
            Layout.leftMargin: 20
            text: FontAwesome.save + " Salvar Log " + (progress * 100).toFixed(2) + "%"
            // Rows hidden by the keyword are not saved; with none shown there is nothing to save.
            enabled: sourceModel.count > 0 && proxyModel.count > 0
            onActivated: logViewFilter.save()

            // Says where the log went, or that it could not be written there; only after the
            // write has been tried.
            ToolTip {
                id: saveMessage
                objectName: "saveMessage"
                property bool failed: false
                timeout: 5000
            }
        }

        Pane {
            Layout.fillWidth: true
        }
    }
}
