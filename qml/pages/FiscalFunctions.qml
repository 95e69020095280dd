import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import QtQuick.Layouts 1.12
import QtQuick.Window 2.12
import Qt.labs.platform 1.1 as Platform
import FontAwesome 1.0
import Orvo.FiscalCode 1.0
import Orvo.FiscalModule 1.0
import Orvo.Ui 1.0

// The module's operational functions, one button each; every answer opens as labelled rows.
Page {
    id: page
    objectName: "fiscalFunctions"

    property var names1: resultRows.names1
    property var retFimAFim: resultRows.retFimAFim
    property var names2: resultRows.names2
    // Results are saved where the last one went; the documents folder until then.
    property url resultFolder: resultExport.defaultFolder()

    FiscalModule {
        id: control
        objectName: "functionsControl"
        onReceived: page.showResult(obj)
        onNewActivationCodeChanged: {
            console.log("FiscalFunctions: new activation code stored")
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
        // The library path is shared by every page; hand it over in case nothing has yet.
        control.setDll(g_settings.dllPath)
        control.sendMessage(code, data)
    }

    // One button's request, or the reason it cannot be sent in place of an answer.
    function run(operation, caption) {
        var request = requests.build(operation)
        startDialog()
        loader.item.titledlg = caption
        if (request.refusal.length > 0) {
            loader.item.fill(caption, [{ name: "Mensagem", value: request.refusal }])
            stopDialog()
            return
        }
        send(request.code, request.data)
    }

    function showResult(obj) {
        if (!loader.item)
            return
        loader.item.titledlg = qsTr("Retorno da função ") + obj.code
        loader.item.fill(obj.code, resultRows.rows(obj.code, obj.payload), resultRows.verdict(obj.code, obj.payload))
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

            parent: Overlay.overlay
            modal: true
            focus: true
            visible: false
            width: Math.round(0.7 * Math.min(parent.width, parent.height))
            height: width
            x: Math.round((parent.width - width) / 2)
            y: Math.round(parent.height / 10)

            function fill(name, newRows, newVerdict) {
                functionName = name
                verdict = newVerdict || {}
                rows = newRows
                listModel.clear()
                listModel.append(newRows)
            }

            // What leaves the program: the verdict's lines first, then the rows.
            function exportedRows() {
                return resultRows.verdictRows(verdict).concat(rows)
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
                        folderDialog.currentFolder = page.resultFolder
                        folderDialog.open()
                    }
                }
            }

            ColumnLayout {
                anchors.fill: parent
                spacing: 5

                ListView {
                    id: listView
                    objectName: "resultList"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    model: ListModel {
                        id: listModel
                    }
                    ScrollIndicator.vertical: ScrollIndicator {}

                    // The verdict scrolls away with the rows it rests on.
                    header: HealthVerdictView {
                        width: listView.width
                        verdict: dialog.verdict
                    }

                    property var calculatedColumns: ["name", "value"]
                    property var columnWidths: ({ "name": 100, "value": 50 })
                    // A long label or a Base64 file must not push the values out of the dialog.
                    readonly property real nameWidth: Math.min(columnWidths["name"], width * 0.45)
                    readonly property real valueWidth: Math.max(0, Math.min(columnWidths["value"],
                                                                             width - nameWidth - 5))

                    onCountChanged: {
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
                    id: statusLabel
                    objectName: "resultStatus"
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    visible: text.length > 0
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

    Platform.FolderDialog {
        id: folderDialog
        title: "Pasta onde salvar o retorno"
        onAccepted: {
            if (loader.item)
                loader.item.saveTo(folder)
        }
    }

    Dialog {
        id: dialogChangeKey
        objectName: "dialogChangeKey"
        title: "Trocar Código de Ativação"
        parent: Overlay.overlay
        modal: true
        focus: true
        standardButtons: Dialog.Ok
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
        onOpened: settleOk()

        onAccepted: {
            var request = requests.changeCode(cmbCode.currentText, newActCode.text, confNewActCode.text)
            page.startDialog()
            loader.item.titledlg = "Trocar Código Ativação"
            if (request.refusal.length > 0) {
                loader.item.fill("Trocar Código Ativação", [{ name: "Mensagem", value: request.refusal }])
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
            }

            Label {
                text: "Confirmação novo código: "
            }
            TextField {
                id: confNewActCode
                objectName: "confNewActCode"
                maximumLength: 32
                Layout.fillWidth: true
                echoMode: showPassword.checked ? TextInput.Normal : TextInput.PasswordEchoOnEdit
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

        GroupBox {
            Layout.alignment: Qt.AlignCenter
            Layout.preferredWidth: Window.width / 2
            Layout.preferredHeight: Window.height * 0.7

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
                        onClicked: {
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
    }
}
