import QtQml 2.12
import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import QtQuick.Layouts 1.12
import QtQuick.Window 2.12
import FontAwesome 1.0
import Orvo.FiscalCode 1.0
import Orvo.FiscalModule 1.0
import Orvo.Ui 1.0

// The module's operational functions, one button each; every answer opens as labelled rows.
Page {
    id: page
    objectName: "fiscalFunctions"

    LoggingCategory {
        id: uiLog
        name: "orvo.ui"
        defaultLogLevel: LoggingCategory.Info
    }

    property var names1: resultRows.names1
    property var retFimAFim: resultRows.retFimAFim
    property var names2: resultRows.names2
    // Results are saved where the last one went; the documents folder until then.
    property url resultFolder: resultExport.defaultFolder()

    // The technician asked for the module settings (the window's header opens them).
    signal settingsRequested()

    // The button whose answer is shown: the focus goes back to it when the answer is closed, so
    // the keyboard goes on from where it was.
    property Item returnFocus: null

    function restoreFocus() {
        if (returnFocus)
            returnFocus.forceActiveFocus(Qt.OtherFocusReason)
    }

    FiscalModule {
        id: control
        objectName: "functionsControl"
        onReceived: function (obj) {
            page.showResult(obj)
        }
        onNewActivationCodeChanged: {
            console.debug(uiLog, "FiscalFunctions: new activation code stored")
            g_settings.activateCode = newActivationCode
            g_settings.save()
        }
    }

    FunctionRequest {
        id: requests
        settings: g_settings
        network: g_network
    }

    ResultRows {
        id: resultRows
    }

    ResultExport {
        id: resultExport
    }

    // Consultar, Estado Operacional and the two connection checks in one go, with the verdict.
    Diagnosis {
        id: diagnosis
        objectName: "diagnosis"
        settings: g_settings
    }

    // Reports go where the last one went; the documents folder until then.
    property url reportFolder: resultExport.defaultFolder()

    function startDiagnosis() {
        diagnosisDialog.status = ""
        diagnosisDialog.open()
        diagnosis.start()
    }

    AnswerAdvice {
        id: advice
    }

    function startDialog() {
        loader.active = false
        loader.active = true
        loader.item.open()
        loader.item.busy.start()
    }

    function stopDialog() {
        if (loader.item)
            loader.item.busy.stop()
    }

    function send(code, data) {
        control.sendMessage(code, data)
    }

    // One button's request, or the reason it cannot be sent in place of an answer.
    function run(operation, caption) {
        var request = requests.build(operation)
        startDialog()
        loader.item.titledlg = caption
        if (request.refusal.length > 0) {
            loader.item.fill(caption, resultRows.message(request.refusal))
            stopDialog()
            return
        }
        send(request.code, request.data)
    }

    function showResult(obj) {
        // An activated module takes its real code from now on, whatever became of the dialog.
        if (advice.activated(obj.code, obj.payload)) {
            console.debug(uiLog, "FiscalFunctions: module activated")
            g_settings.active = true
            g_settings.save()
        }
        if (!loader.item)
            return
        loader.item.titledlg = qsTr("Retorno da função ") + obj.code
        loader.item.fill(obj.code, resultRows.answer(obj.code, obj.payload))
        loader.item.hint = advice.hint(obj.payload)
        stopDialog()
    }

    Loader {
        id: loader
        active: false
        sourceComponent: cmpDialogStatus
    }

    Component {
        id: cmpDialogStatus

        Dialog {
            id: dialog
            objectName: "resultDialog"
            property alias titledlg: dialog.title
            property alias appendList: listModel
            property alias busy: busyIndicator
            property alias list: listView
            property alias status: statusLabel
            // What the copy and save buttons take out: the rows as shown.
            property var rows: []
            property string functionName: ""
            // The health of the module a status answer shows, above its rows.
            property var verdict: ({})
            property alias xmlView: xmlDialog
            // What the CF-e of an end-to-end test says ({"rows", "xml"}), above the rows.
            property var cfe: ({})
            readonly property var cfeRows: cfe && cfe.rows ? cfe.rows : []
            // What to check or do about the answer, below its rows.
            property string hint: ""

            parent: Overlay.overlay
            modal: true
            focus: true
            visible: false
            width: Math.round(0.7 * Math.min(parent.width, parent.height))
            height: width
            x: Math.round((parent.width - width) / 2)
            y: Math.round(parent.height / 10)
            onClosed: page.restoreFocus()

            // `answer` as ResultRows gives it: the rows, the part of them shown, the verdict and
            // the CF-e.
            function fill(name, answer) {
                functionName = name
                verdict = answer.verdict
                cfe = answer.cfe
                rows = answer.rows
                listModel.clear()
                // Megabytes of one value would hold the window while laid out: a part is shown.
                listModel.append(answer.shown)
            }

            // What leaves the program: the verdict's lines first, then the rows.
            function exportedRows() {
                return resultRows.verdictRows(verdict).concat(cfeRows).concat(rows)
            }

            function copyRows() {
                if (resultExport.copy(exportedRows()))
                    statusLabel.text = "Copiado para a área de transferência."
                else
                    statusLabel.text = "Não foi possível copiar."
            }

            function saveTo(folder) {
                var result = resultExport.save(exportedRows(), functionName, folder)
                if (result.ok) {
                    page.resultFolder = folder
                    statusLabel.text = "Salvo em " + result.path
                } else {
                    statusLabel.text = "Não foi possível gravar o arquivo " + result.path
                }
                return result
            }

            footer: DialogButtonBox {
                standardButtons: DialogButtonBox.Ok
                Button {
                    objectName: "copyButton"
                    text: "Copiar"
                    flat: true
                    enabled: !busyIndicator.running && dialog.rows.length > 0
                    DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
                    onClicked: dialog.copyRows()
                }
                Button {
                    objectName: "saveButton"
                    text: "Salvar"
                    flat: true
                    enabled: !busyIndicator.running && dialog.rows.length > 0
                    DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
                    onClicked: {
                        page.openChooser(folderDialog, page.resultFolder)
                    }
                }
            }

            ColumnLayout {
                anchors.fill: parent
                spacing: 5

                // The verdict, or the test CF-e's summary, above the rows; long ones scroll.
                Flickable {
                    id: resultHeader
                    objectName: "resultHeader"
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.min(headerColumn.implicitHeight, dialog.availableHeight * 0.5)
                    visible: verdictView.shown || dialog.cfeRows.length > 0
                    clip: true
                    contentWidth: width
                    contentHeight: headerColumn.implicitHeight
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollIndicator.vertical: ScrollIndicator {}

                    ColumnLayout {
                        id: headerColumn
                        width: resultHeader.width - 8
                        spacing: 4
                        HealthVerdictView {
                            id: verdictView
                            Layout.fillWidth: true
                            verdict: dialog.verdict
                        }
                        ColumnLayout {
                            objectName: "cfeSummary"
                            Layout.fillWidth: true
                            visible: dialog.cfeRows.length > 0
                            spacing: 2
                            Label {
                                text: "CF-e de teste devolvido pelo módulo"
                                font.bold: true
                                font.pixelSize: 15
                            }
                            Repeater {
                                model: dialog.cfeRows
                                delegate: RowLayout {
                                    Layout.fillWidth: true
                                    spacing: 5
                                    Label {
                                        text: modelData.name
                                        textFormat: Text.PlainText
                                        font.bold: true
                                        Layout.preferredWidth: Math.round(headerColumn.width * 0.35)
                                        Layout.alignment: Qt.AlignTop
                                    }
                                    Label {
                                        objectName: "cfeValue"
                                        text: modelData.value
                                        textFormat: Text.PlainText
                                        wrapMode: Text.WrapAnywhere
                                        Layout.fillWidth: true
                                    }
                                }
                            }
                            Button {
                                objectName: "showXmlButton"
                                text: "Ver XML"
                                flat: true
                                Accessible.name: "Ver o XML do CF-e"
                                onClicked: xmlDialog.open()
                            }
                        }
                    }
                }

                ListView {
                    id: listView
                    objectName: "resultList"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    model: ListModel {
                        id: listModel
                        onCountChanged: listView.measure()
                    }
                    ScrollIndicator.vertical: ScrollIndicator {}

                    property var calculatedColumns: ["name", "value"]
                    property var columnWidths: ({ "name": 100, "value": 50 })
                    // A long label or a Base64 file must not push the values out of the dialog.
                    readonly property real nameWidth: Math.min(columnWidths["name"], width * 0.45)
                    readonly property real valueWidth: Math.max(0, Math.min(columnWidths["value"],
                                                                             width - nameWidth - 5))

                    // Follows the rows of the model itself: the view may count them only once it
                    // has been laid out, after the rows were measured.
                    function measure() {
                        var widths = columnWidths
                        for (var c = 0; c < calculatedColumns.length; ++c) {
                            var key = calculatedColumns[c]
                            var widest = widths[key] || 0
                            for (var r = 0; r < listModel.count; ++r) {
                                textMetrics.text = listModel.get(r)[key]
                                widest = Math.max(widest, textMetrics.width + 70)
                            }
                            widths[key] = widest
                        }
                        columnWidths = widths
                    }

                    TextMetrics {
                        id: textMetrics
                        font: statusLabel.font
                    }

                    delegate: RowLayout {
                        spacing: 5
                        Label {
                            id: lname
                            objectName: "rowName"
                            text: model.name
                            // Driver answers are shown as they came, never read as markup.
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.bold: true
                            Layout.preferredWidth: listView.nameWidth
                            Layout.alignment: Qt.AlignTop
                        }
                        Label {
                            objectName: "rowValue"
                            text: model.value
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            Layout.preferredWidth: listView.valueWidth
                            Layout.alignment: Qt.AlignTop
                        }
                    }
                }

                Label {
                    objectName: "resultHint"
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    font.bold: true
                    color: Material.accent
                    visible: text.length > 0
                    text: dialog.hint
                }

                Label {
                    id: statusLabel
                    objectName: "resultStatus"
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    visible: text.length > 0
                }
            }

            Dialog {
                id: xmlDialog
                objectName: "cfeXmlDialog"
                title: "XML do CF-e"
                parent: Overlay.overlay
                modal: true
                focus: true
                standardButtons: Dialog.Close
                width: Math.round(parent.width * 0.8)
                height: Math.round(parent.height * 0.8)
                x: Math.round((parent.width - width) / 2)
                y: Math.round((parent.height - height) / 2)
                ScrollView {
                    anchors.fill: parent
                    clip: true
                    TextArea {
                        objectName: "cfeXml"
                        text: dialog.cfe && dialog.cfe.xml ? dialog.cfe.xml : ""
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        font.family: "monospace"
                        font.pixelSize: 13
                        wrapMode: TextEdit.NoWrap
                        Accessible.name: "XML do CF-e"
                    }
                }
            }

            BusyIndicator {
                id: busyIndicator
                objectName: "busyIndicator"
                anchors.centerIn: parent
                z: 1
                width: dialog.width * 0.2
                height: dialog.height * 0.2
                running: false
                function start() {
                    running = true
                }
                function stop() {
                    running = false
                }
            }
        }
    }

    // The folder choosers are built from their file the first time one is opened: the window's
    // first frame needs neither them nor the folder model they list folders with.
    function openChooser(chooserLoader, folder) {
        chooserLoader.active = true
        chooserLoader.item.currentFolder = folder
        chooserLoader.item.open()
    }

    Loader {
        id: folderDialog
        active: false
        source: "PathChooser.qml"
        onLoaded: {
            item.objectName = "resultFolderChooser"
            item.title = "Pasta onde salvar o retorno"
            item.selectFolder = true
            item.chosen.connect(function (url) {
                if (loader.item)
                    loader.item.saveTo(url)
            })
        }
    }

    Dialog {
        id: diagnosisDialog
        objectName: "diagnosisDialog"
        title: "Diagnóstico"
        parent: Overlay.overlay
        modal: true
        focus: true
        width: Math.round(Math.min(parent.width * 0.8, 960))
        height: Math.round(parent.height * 0.88)
        x: Math.round((parent.width - width) / 2)
        y: Math.round((parent.height - height) / 2)

        property alias status: reportStatus.text

        function stateLevel(state) {
            return state === "ok" ? 0 : state === "falhou" ? 2 : state === "executando" ? 1 : -1
        }

        function saveReportTo(folder) {
            var result = diagnosis.saveReport(folder)
            if (result.ok) {
                page.reportFolder = folder
                status = "Relatório salvo em " + result.path
            } else {
                status = "Não foi possível gravar o relatório " + result.path
            }
            return result
        }

        footer: DialogButtonBox {
            Button {
                objectName: "saveReportButton"
                text: "Salvar relatório"
                flat: true
                enabled: diagnosis.finished && !diagnosis.running
                Accessible.name: "Salvar relatório em PDF"
                DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
                onClicked: {
                    page.openChooser(reportFolderDialog, page.reportFolder)
                }
            }
            Button {
                objectName: "repeatDiagnosisButton"
                text: "Repetir"
                flat: true
                enabled: !diagnosis.running
                DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
                onClicked: page.startDiagnosis()
            }
            Button {
                objectName: "closeDiagnosisButton"
                text: "Fechar"
                flat: true
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }

        Flickable {
            id: diagnosisFlick
            anchors.fill: parent
            clip: true
            contentWidth: width
            contentHeight: diagnosisColumn.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            ScrollIndicator.vertical: ScrollIndicator {}

            ColumnLayout {
                id: diagnosisColumn
                width: diagnosisFlick.width - 12
                spacing: 8

                RowLayout {
                    visible: diagnosis.running
                    spacing: 10
                    BusyIndicator {
                        objectName: "diagnosisBusy"
                        running: diagnosis.running
                        Layout.preferredWidth: 40
                        Layout.preferredHeight: 40
                    }
                    Label {
                        text: "Diagnóstico em andamento…"
                        font.pixelSize: 15
                    }
                }

                HealthVerdictView {
                    id: diagnosisVerdictView
                    objectName: "diagnosisVerdict"
                    Layout.fillWidth: true
                    Layout.preferredHeight: shown ? implicitHeight : 0
                    verdict: diagnosis.verdict
                }

                Label {
                    text: "Módulo"
                    font.bold: true
                    font.pixelSize: 15
                    visible: diagnosis.finished
                }
                GridLayout {
                    columns: 2
                    columnSpacing: 12
                    rowSpacing: 2
                    visible: diagnosis.finished
                    Layout.fillWidth: true
                    Repeater {
                        model: diagnosis.identity
                        delegate: Label {
                            text: modelData.name
                            textFormat: Text.PlainText
                            font.bold: true
                            Layout.row: index
                            Layout.column: 0
                        }
                    }
                    Repeater {
                        model: diagnosis.identity
                        delegate: Label {
                            objectName: "identityValue"
                            text: modelData.value
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            Layout.row: index
                            Layout.column: 1
                            Layout.fillWidth: true
                        }
                    }
                }

                Label {
                    text: "Etapas"
                    font.bold: true
                    font.pixelSize: 15
                }
                Repeater {
                    model: diagnosis.steps
                    delegate: RowLayout {
                        objectName: "diagnosisStep"
                        Layout.fillWidth: true
                        spacing: 8
                        Accessible.role: Accessible.StaticText
                        Accessible.name: modelData.name + ", " + modelData.state
                                         + (modelData.outcome.length > 0 ? ": " + modelData.outcome : "")
                        HealthLevelBadge {
                            level: diagnosisDialog.stateLevel(modelData.state)
                            name: modelData.state
                            Layout.alignment: Qt.AlignTop
                        }
                        Label {
                            text: modelData.name + (modelData.outcome.length > 0 ? ": " + modelData.outcome : "")
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                    }
                }

                Label {
                    text: "Estado operacional"
                    font.bold: true
                    font.pixelSize: 15
                    visible: diagnosis.statusRows.length > 0
                }
                Repeater {
                    model: diagnosis.statusRows
                    delegate: RowLayout {
                        Layout.fillWidth: true
                        spacing: 5
                        Label {
                            text: modelData.name
                            textFormat: Text.PlainText
                            font.bold: true
                            wrapMode: Text.Wrap
                            Layout.preferredWidth: Math.round(diagnosisColumn.width * 0.4)
                            Layout.alignment: Qt.AlignTop
                        }
                        Label {
                            text: modelData.value
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                            Layout.alignment: Qt.AlignTop
                        }
                    }
                }

                Label {
                    id: reportStatus
                    objectName: "reportStatus"
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    visible: text.length > 0
                }
            }
        }
    }

    Loader {
        id: reportFolderDialog
        active: false
        source: "PathChooser.qml"
        onLoaded: {
            item.objectName = "reportFolderChooser"
            item.title = "Pasta onde salvar o relatório"
            item.selectFolder = true
            item.chosen.connect(function (url) {
                diagnosisDialog.saveReportTo(url)
            })
        }
    }

    Dialog {
        id: dialogChangeKey
        objectName: "dialogChangeKey"
        title: "Trocar Código de Ativação"
        parent: Overlay.overlay
        modal: true
        focus: true
        standardButtons: Dialog.Ok | Dialog.Cancel
        width: Math.round(2 / 3 * Math.min(parent.width, parent.height))
        x: Math.round((parent.width - width) / 2)
        y: Math.round(parent.height / 6)

        // A new code typed for an earlier change is not offered again.
        onAboutToShow: {
            newActCode.text = ""
            confNewActCode.text = ""
            showPassword.checked = false
        }

        // A "|" or a control character would reach the module as pieces of the codes.
        readonly property string problem: requests.changeCodeProblem(actCode.text, newActCode.text,
                                                                      confNewActCode.text)

        function settleOk() {
            var ok = standardButton(Dialog.Ok)
            if (ok)
                ok.enabled = problem === ""
        }
        onProblemChanged: settleOk()
        onOpened: {
            settleOk()
            cmbCode.forceActiveFocus()
        }
        // Given up: back to the button. Sent: the answer's window takes over.
        onClosed: {
            if (!(loader.item && loader.item.visible))
                page.restoreFocus()
        }

        onAccepted: {
            var request = requests.changeCode(cmbCode.currentText, newActCode.text, confNewActCode.text)
            page.startDialog()
            loader.item.titledlg = "Trocar Código Ativação"
            if (request.refusal.length > 0) {
                loader.item.fill("Trocar Código Ativação", resultRows.message(request.refusal))
                page.stopDialog()
                return
            }
            page.send(request.code, request.data)
        }

        GridLayout {
            anchors.fill: parent
            columns: 2
            rowSpacing: 10
            columnSpacing: 10

            ComboBox {
                id: cmbCode
                objectName: "cmbCode"
                Layout.columnSpan: 2
                Layout.fillWidth: true
                model: [qsTr("1 - Código de Ativação"), qsTr("2 - Código de Ativação de Emergência")]
                displayText: qsTr("Tipo do Código: ") + currentText
            }

            Label {
                text: "Código atual: "
            }
            TextField {
                id: actCode
                objectName: "actCode"
                maximumLength: 32
                Layout.preferredWidth: 250
                Layout.fillWidth: true
                text: g_settings.activateCode
                echoMode: showPassword.checked ? TextInput.Normal : TextInput.PasswordEchoOnEdit
                // A masked field clears itself on the first key it sees, Tab included: moving on
                // must not wipe what is stored.
                Keys.onTabPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                Keys.onBacktabPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
                onTextChanged: g_settings.activateCode = text
            }

            Label {
                text: "Novo código: "
            }
            TextField {
                id: newActCode
                objectName: "newActCode"
                maximumLength: 32
                Layout.fillWidth: true
                echoMode: showPassword.checked ? TextInput.Normal : TextInput.PasswordEchoOnEdit
                // A masked field clears itself on the first key it sees, Tab included: moving on
                // must not wipe what is stored.
                Keys.onTabPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                Keys.onBacktabPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
            }

            Label {
                text: "Confirmação novo código: "
            }
            TextField {
                id: confNewActCode
                objectName: "confNewActCode"
                maximumLength: 32
                Layout.fillWidth: true
                onAccepted: {
                    if (dialogChangeKey.problem === "")
                        dialogChangeKey.accept()
                }
                echoMode: showPassword.checked ? TextInput.Normal : TextInput.PasswordEchoOnEdit
                // A masked field clears itself on the first key it sees, Tab included: moving on
                // must not wipe what is stored.
                Keys.onTabPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                Keys.onBacktabPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
            }

            CheckBox {
                id: showPassword
                objectName: "showPassword"
                text: "Exibir senha"
                Layout.columnSpan: 2
            }

            Label {
                objectName: "changeCodeProblem"
                Layout.columnSpan: 2
                Layout.fillWidth: true
                visible: text !== ""
                text: dialogChangeKey.problem
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Material.color(Material.Red)
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent

        // With no module configured every button would only time out: say so first.
        Pane {
            objectName: "setupNotice"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 10
            visible: requests.missingSetup !== ""
            Material.elevation: 2
            RowLayout {
                anchors.fill: parent
                spacing: 16
                Label {
                    objectName: "setupSentence"
                    text: requests.missingSetup
                    font.pixelSize: 16
                    wrapMode: Text.Wrap
                    Layout.maximumWidth: Math.max(200, page.width * 0.6)
                }
                Button {
                    objectName: "openSettings"
                    text: "Abrir configurações do módulo"
                    highlighted: true
                    Accessible.name: text
                    onClicked: page.settingsRequested()
                }
            }
        }

        GroupBox {
            id: functionsGroup
            Layout.alignment: Qt.AlignCenter
            Layout.preferredWidth: Window.width / 2
            // Shorter when a notice or a banner takes room: "Diagnóstico" stays in sight below.
            Layout.preferredHeight: Window.height * 0.7
            Layout.maximumHeight: Window.height * 0.7
            Layout.fillHeight: true

            GridLayout {
                anchors.fill: parent
                columns: 3

                Repeater {
                    // In grid order; the change of code asks for its data first.
                    model: [
                        { name: "buttonActivate", caption: "Ativar", glyph: FontAwesome.externalLinkSolid,
                            operation: FunctionRequest.Activate },
                        { name: "buttonChangeCode", caption: "Trocar Código Ativação", glyph: FontAwesome.key,
                            operation: FunctionRequest.ChangeCode },
                        { name: "buttonNetwork", caption: "Configurar Rede", glyph: FontAwesome.globe,
                            operation: FunctionRequest.ConfigureNetwork },
                        { name: "buttonConsult", caption: "Consultar", glyph: FontAwesome.search,
                            operation: FunctionRequest.Consult },
                        { name: "buttonStatus", caption: "Estado Operacional", glyph: FontAwesome.clipboard,
                            operation: FunctionRequest.OperationalStatus },
                        { name: "buttonEndToEnd", caption: "Teste Fim a Fim", glyph: FontAwesome.exchangeAlt,
                            operation: FunctionRequest.EndToEnd },
                        { name: "buttonLink", caption: "Vinculação", glyph: FontAwesome.link,
                            operation: FunctionRequest.Link },
                        { name: "buttonBlock", caption: "Bloquear", glyph: FontAwesome.lock,
                            operation: FunctionRequest.Block },
                        { name: "buttonUnblock", caption: "Desbloquear", glyph: FontAwesome.unlock,
                            operation: FunctionRequest.Unblock },
                        { name: "buttonUpdate", caption: "Atualizar", glyph: FontAwesome.syncAlt,
                            operation: FunctionRequest.Update },
                        { name: "buttonSession", caption: "Consultar Sessão", glyph: FontAwesome.undo,
                            operation: FunctionRequest.SessionQuery },
                        { name: "buttonLastSession", caption: "Última Sessão Fiscal", glyph: FontAwesome.shoppingCart,
                            operation: FunctionRequest.LastFiscalSession }
                    ]

                    // A large glyph with its caption below.
                    delegate: Button {
                        id: functionButton
                        objectName: modelData.name
                        flat: true
                        padding: 25
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.minimumWidth: 100
                        Layout.alignment: Qt.AlignHCenter
                        font.family: FontAwesome.fontFamilySolid
                        font.pixelSize: Layout.minimumWidth / 2
                        text: modelData.glyph
                        // Named by its caption: the glyph means nothing read aloud.
                        Accessible.name: modelData.caption
                        Keys.onReturnPressed: clicked()
                        Keys.onEnterPressed: clicked()
                        onClicked: {
                            page.returnFocus = functionButton
                            if (modelData.operation === FunctionRequest.ChangeCode)
                                dialogChangeKey.open()
                            else
                                page.run(modelData.operation, modelData.caption)
                        }
                        Label {
                            text: modelData.caption
                            font.pixelSize: 16
                            anchors.bottom: parent.bottom
                            anchors.bottomMargin: 4
                            anchors.horizontalCenter: parent.horizontalCenter
                        }
                    }
                }
            }
        }

        // Beside the grid, not in it: the twelve functions keep their places.
        Button {
            id: buttonDiagnosis
            objectName: "buttonDiagnosis"
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 12
            highlighted: true
            text: "Diagnóstico"
            font.pixelSize: 16
            leftPadding: 24
            rightPadding: 24
            contentItem: Row {
                spacing: 10
                Label {
                    text: FontAwesome.stethoscope
                    font.family: FontAwesome.fontFamilySolid
                    font.pixelSize: 18
                    color: buttonDiagnosis.Material.foreground
                    anchors.verticalCenter: parent.verticalCenter
                }
                Label {
                    text: buttonDiagnosis.text
                    font: buttonDiagnosis.font
                    color: buttonDiagnosis.Material.foreground
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            Accessible.name: "Diagnóstico"
            Accessible.description: "Consulta o módulo, lê o estado operacional, testa as conexões e avalia a saúde do módulo"
            enabled: !diagnosis.running
            onClicked: page.startDiagnosis()
        }
    }
}