import QtQml 2.12
import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import QtQuick.Layouts 1.12
import Orvo.DriverCheck 1.0
import Orvo.ModuleForm 1.0

// The module's settings as the technician enters them. Every field edits g_settings at once;
// only "Ok" stores them, and "Cancel" brings the stored ones back.
Pane {
    id: page
    objectName: "moduleSettingsPage"
    padding: 8

    LoggingCategory {
        id: uiLog
        name: "orvo.ui"
        defaultLogLevel: LoggingCategory.Info
    }

    // Why the chosen driver library cannot be used; empty when it can.
    property string driverProblem: ""
    readonly property color warning: Material.color(Material.Red)
    readonly property var makers: ModuleForm.makers

    // "Ok" or "Cancel" was pressed: whatever holds the page closes it, and after a save asks
    // the module whether it answers with what was saved.
    signal finished(bool stored)

    // Whether the library chosen can be used is found out away from the window: loading a
    // library may take a while. Only the answer for the path still chosen is shown.
    function checkDriver() {
        DriverCheck.diagnoseDriver(g_settings.dllPath)
    }

    Connections {
        target: DriverCheck
        function onDriverDiagnosed(path, reason) {
            if (path !== g_settings.dllPath)
                return
            page.driverProblem = reason
            if (reason !== "")
                console.debug(uiLog, "driver", reason)
        }
    }

    // A saved module chosen by its serial number brings back its data. Leaving the box on the
    // module already shown must not throw away what was typed since.
    function chooseSerial(always) {
        var text = cmbSerial.editText
        if (g_settings.serialNumberList.indexOf(text) < 0)
            return
        if (!always && text === g_settings.serialNumber)
            return
        g_settings.serialNumber = text
        g_settings.loadFromDb()
    }

    // One red tip at a time: a second one would cover the first and the field under it.
    function showTip(tip, field, text) {
        var tips = [tipSerie, tipActCode, tipCnpj, tipSignature]
        for (var i = 0; i < tips.length; ++i) {
            if (tips[i] !== tip)
                tips[i].hide()
        }
        tip.parent = field
        tip.show(text, 5000)
    }

    // A paste goes through the form's rules, so a number copied with blanks, dots or a label
    // still lands whole, and one that cannot fit is refused with a word instead of cut short.
    function pasteInto(field, kind, tip) {
        var whole = kind === ModuleForm.SerialPaste || kind === ModuleForm.CnpjPaste
        var room = field.maximumLength - field.length + field.selectedText.length
        var result = ModuleForm.cleanPaste(kind, ModuleForm.clipboardText(), room)
        if (result.text !== "") {
            if (whole) {
                field.remove(0, field.length)
                field.insert(0, result.text)
            } else {
                field.remove(field.selectionStart, field.selectionEnd)
                field.insert(field.cursorPosition, result.text)
            }
        }
        if (result.note !== "")
            showTip(tip, field, result.note)
    }

    // Each check says whether its field is wrong and, unless told to keep quiet, shows why.
    function verifySerial(quiet) {
        var problem = ModuleForm.serialProblem(sNumber.text)
        if (problem !== "" && !quiet)
            showTip(tipSerie, sNumber, problem)
        return problem === ""
    }

    // A serial number left half typed takes the focus back, so it is finished before anything
    // else is filled in; an empty one lets the technician choose a saved module first.
    function leaveSerial() {
        if (verifySerial(false) || sNumber.text.replace(/[^0-9]/g, "") === "")
            return
        // Not while the focus is still moving away.
        Qt.callLater(function () {
            if (!sNumber.valid)
                sNumber.forceActiveFocus()
        })
    }

    function verifyActCode(quiet) {
        var problem = ModuleForm.activationCodeProblem(actCode.text)
        if (problem !== "" && !quiet)
            showTip(tipActCode, actCode, problem)
        return problem === ""
    }

    function verifyDataCnpj(field, quiet) {
        var problem = ModuleForm.cnpjProblem(field.text)
        if (problem !== "" && !quiet)
            showTip(tipCnpj, field, problem)
        return problem === ""
    }

    // Shown only when the digits differ: putting back what the field already holds would throw
    // the cursor to the end of the mask while the technician types.
    function showCnpj(field, value) {
        if (field.text.replace(/[^0-9]/g, "") !== value.replace(/[^0-9]/g, ""))
            field.text = value
    }

    // A CNPJ field's text as the settings keep it: punctuated, or empty when no digit is there
    // (the mask alone shows its punctuation). The store gives CNPJs back as bare digits, so a
    // field showing the same digits changes nothing.
    function writeCnpj(field, current) {
        var digits = field.text.replace(/[^0-9]/g, "")
        if (digits === current.replace(/[^0-9]/g, ""))
            return current
        return digits === "" ? "" : field.text
    }

    function acceptLogFolder(url) {
        var path = ModuleForm.localPath(url)
        if (path !== "")
            g_settings.logDllPath = path
    }

    function acceptDriverFile(url) {
        var path = ModuleForm.localPath(url)
        if (path === "")
            return
        g_settings.dllPath = path
    }

    // Whether "Ok" or "Cancel" has closed the form.
    property bool settled: false

    // The dialog was closed some other way (Esc): as "Cancel".
    function closedAside() {
        if (!settled)
            cancel()
    }

    function ok() {
        settled = true
        console.debug(uiLog, "Ok clicked")
        g_settings.save()
        finished(true)
    }

    function cancel() {
        settled = true
        console.debug(uiLog, "Cancel clicked")
        // What was typed here is dropped: the stored module and its driver are the ones in force.
        g_settings.loadFromRegister()
        finished(false)
    }

    Connections {
        target: g_settings
        function onDllPathChanged() { Qt.callLater(page.checkDriver) }
        function onCnpjChanged() { page.showCnpj(cnpjCompany, g_settings.cnpj) }
        function onCnpjSHChanged() { page.showCnpj(cnpjSwHouse, g_settings.cnpjSH) }
    }

    Component.onCompleted: {
        showCnpj(cnpjCompany, g_settings.cnpj)
        showCnpj(cnpjSwHouse, g_settings.cnpjSH)
        cmbManufactorer.currentIndex = makers.indexOf(g_settings.manufactorer)
        console.debug(uiLog, "manufactorer", cmbManufactorer.currentIndex)
        sNumber.forceActiveFocus()
        // The header opens its dialog right after building it: the tips show once it is up.
        Qt.callLater(verifyAll)
        checkDriver()
    }

    // On opening only the first wrong field says so; the others speak when they are left.
    function verifyAll() {
        var quiet = !verifySerial(false)
        quiet = !verifyActCode(quiet) || quiet
        quiet = !verifyDataCnpj(cnpjCompany, quiet) || quiet
        verifyDataCnpj(cnpjSwHouse, quiet)
    }

    ToolTip {
        id: tipSerie
        objectName: "tipSerie"
        background: Rectangle { color: page.warning; radius: 2 }
    }
    ToolTip {
        id: tipActCode
        objectName: "tipActCode"
        background: Rectangle { color: page.warning; radius: 2 }
    }
    ToolTip {
        id: tipCnpj
        objectName: "tipCnpj"
        background: Rectangle { color: page.warning; radius: 2 }
    }
    ToolTip {
        id: tipSignature
        objectName: "tipSignature"
        background: Rectangle { color: page.warning; radius: 2 }
    }

    PathChooser {
        id: folderDialog
        objectName: "folderDialog"
        title: "Selecione a pasta do log"
        selectFolder: true
        onAboutToShow: currentFolder = ModuleForm.folderOf(g_settings.logDllPath)
        onChosen: function (url) {
            page.acceptLogFolder(url)
        }
        onRejected: console.debug(uiLog, "Canceled")
    }

    PathChooser {
        id: fileDialog
        objectName: "fileDialog"
        title: "Selecione a biblioteca do driver"
        nameFilters: ["Biblioteca do driver (*.so *.so.* *.dll *.dylib)", "Todos os arquivos (*)"]
        onAboutToShow: currentFolder = ModuleForm.folderOf(g_settings.dllPath)
        onChosen: function (url) {
            page.acceptDriverFile(url)
        }
        onRejected: console.debug(uiLog, "Canceled")
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The form scrolls when the window is short; "Cancel" and "Ok" stay in sight below it.
        ScrollView {
            id: scroll
            objectName: "scroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: availableWidth
            // The scroll bar is drawn over the content: keep the fields out from under it.
            rightPadding: ScrollBar.vertical.visible ? ScrollBar.vertical.width : 0

            GridLayout {
                width: scroll.availableWidth
                columns: 4
                columnSpacing: 1
                rowSpacing: 2

                GroupBox {
                    Layout.columnSpan: 4
                    Layout.fillWidth: true
                    RowLayout {
                        anchors.fill: parent
                        Label {
                            text: qsTr("Número de série: ")
                        }
                        ComboBox {
                            id: cmbSerial
                            objectName: "cmbSerial"
                            Accessible.name: "Módulos salvos, por número de série"
                            editable: true
                            Layout.preferredWidth: 250
                            Layout.fillWidth: true
                            // The module in use is offered too, saved or not yet.
                            model: {
                                var list = [].concat(g_settings.serialNumberList)
                                if (g_settings.serialNumber !== "" && list.indexOf(g_settings.serialNumber) < 0)
                                    list.unshift(g_settings.serialNumber)
                                return list
                            }
                            currentIndex: model.indexOf(g_settings.serialNumber)
                            onActivated: page.chooseSerial(true)
                            onAccepted: page.chooseSerial(false)
                            onActiveFocusChanged: {
                                if (!activeFocus)
                                    page.chooseSerial(false)
                            }
                        }
                        Switch {
                            id: active
                            objectName: "active"
                            text: "Módulo Ativado ?"
                            checked: g_settings.active
                            onClicked: {
                                console.debug(uiLog, "Módulo Ativado ?", checked)
                                g_settings.active = checked
                            }
                        }
                        Switch {
                            id: linked
                            objectName: "linked"
                            text: "Módulo Vinculado ?"
                            checked: g_settings.linked
                            onClicked: {
                                console.debug(uiLog, "Módulo Vinculado ?", checked)
                                g_settings.linked = checked
                            }
                        }
                    }
                }

                ComboBox {
                    id: cmbManufactorer
                    objectName: "cmbManufactorer"
                    Accessible.name: "Fabricante"
                    Layout.columnSpan: 4
                    Layout.fillWidth: true
                    model: page.makers
                    displayText: qsTr("Fabricante: ") + currentText
                    onActivated: {
                        g_settings.manufactorer = currentText
                        var paths = ModuleForm.makerPaths(currentText, g_settings.logDllPath, g_settings.dllPath)
                        g_settings.logDllPath = paths.logDllPath
                        g_settings.dllPath = paths.dllPath
                    }
                    Connections {
                        target: g_settings
                        // A saved module chosen by its serial number brings its maker along.
                        function onManufactorerChanged() {
                            cmbManufactorer.currentIndex = page.makers.indexOf(g_settings.manufactorer)
                        }
                    }
                }

                ComboBox {
                    id: cmbCertType
                    objectName: "cmbCertType"
                    Accessible.name: "Tipo de certificado digital"
                    // The labels' column: the fields beside them take the spare width.
                    Layout.preferredWidth: 300
                    model: g_settings.certTypeList
                    currentIndex: g_settings.certTypeList.indexOf(g_settings.certificateType)
                    displayText: qsTr("Tipo Certificado Digital: ") + currentText
                    onActivated: g_settings.certificateType = currentText
                }

                ComboBox {
                    id: cmbUF
                    objectName: "cmbUF"
                    Accessible.name: "Federação"
                    Layout.columnSpan: 3
                    Layout.fillWidth: true
                    model: g_settings.ufListName
                    currentIndex: g_settings.ufListName.indexOf(g_settings.ufName)
                    displayText: qsTr("Federação: ") + currentText
                    onActivated: g_settings.ufName = currentText
                }

                Label {
                    objectName: "labelSerial"
                    text: "Número de série: <font color=\"red\">*</font>"
                    textFormat: Text.StyledText
                }
                TextField {
                    id: sNumber
                    objectName: "sNumber"
                    Accessible.name: "Número de série"
                    Layout.columnSpan: 3
                    Layout.fillWidth: true
                    inputMask: "999999999-99"
                    text: g_settings.serialNumber
                    readonly property bool valid: ModuleForm.serialProblem(text) === ""
                    onTextChanged: {
                        var digits = text.replace("-", "")
                        console.debug(uiLog, "serial", digits.length)
                        var complete = ModuleForm.completeSerial(text)
                        if (complete !== "") {
                            console.debug(uiLog, "serial completed", complete)
                            g_settings.serialNumber = complete
                            g_settings.loadFromDb()
                        } else if (digits.length === 11 && text !== g_settings.serialNumber) {
                            // Both check digits typed by hand: that is the serial number now.
                            g_settings.serialNumber = text
                            g_settings.loadFromDb()
                        }
                    }
                    onActiveFocusChanged: {
                        if (!activeFocus)
                            page.leaveSerial()
                    }
                    Keys.onPressed: function (event) {
                        if (event.matches(StandardKey.Paste)) {
                            event.accepted = true
                            page.pasteInto(sNumber, ModuleForm.SerialPaste, tipSerie)
                        }
                    }
                }

                Label {
                    text: "Diretório do log da dll:"
                }
                TextField {
                    id: logDllPath
                    objectName: "logDllPath"
                    Accessible.name: "Diretório do log da dll"
                    Layout.columnSpan: 2
                    Layout.fillWidth: true
                    readOnly: true
                    text: g_settings.logDllPath
                    onTextChanged: cursorPosition = 0
                }
                Button {
                    objectName: "editLogDllPath"
                    Accessible.name: "Editar diretório do log da dll"
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    flat: true
                    text: "Editar"
                    onClicked: folderDialog.open()
                }

                CheckBox {
                    id: integrator
                    objectName: "integrator"
                    Layout.columnSpan: 4
                    text: "Utilizar Integrador SEFAZ-CE."
                    visible: g_settings.ufName.indexOf("35") < 0
                    checked: g_settings.integrator
                    onToggled: {
                        g_settings.integrator = checked
                        if (checked) {
                            g_settings.dllPath = ModuleForm.integratorDriverPath(g_settings.currentPathApplication)
                            console.debug(uiLog, "[integrator]", checked, g_settings.dllPath)
                        }
                    }
                }

                Label {
                    text: "Diretório driver módulo(.dll/.so):"
                }
                TextField {
                    id: dllPath
                    objectName: "dllPath"
                    Accessible.name: "Diretório do driver do módulo"
                    Layout.columnSpan: 2
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignRight
                    readOnly: true
                    // A hidden integrator option must not lock the driver out of reach.
                    enabled: !(integrator.visible && integrator.checked)
                    text: g_settings.dllPath
                    onTextChanged: cursorPosition = 0
                }
                Button {
                    objectName: "editDllPath"
                    Accessible.name: "Editar driver do módulo"
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    flat: true
                    text: "Editar"
                    enabled: dllPath.enabled
                    onClicked: fileDialog.open()
                }

                // Holds the label column's cell: an item of no size is left out of the grid,
                // which would move every cell below it one place to the left.
                Item {
                    visible: driverProblemLabel.visible
                    implicitWidth: 1
                    implicitHeight: 1
                }
                Label {
                    id: driverProblemLabel
                    objectName: "driverProblem"
                    Layout.columnSpan: 3
                    Layout.fillWidth: true
                    visible: page.driverProblem !== ""
                    text: page.driverProblem
                    // The loader's words may quote the file's own text: never read as markup.
                    textFormat: Text.PlainText
                    color: page.warning
                    wrapMode: Text.Wrap
                }

                Label {
                    objectName: "labelActCode"
                    text: "Código de Ativação: <font color=\"red\">*</font>"
                    textFormat: Text.StyledText
                }
                TextField {
                    id: actCode
                    objectName: "actCode"
                    Accessible.name: "Código de ativação"
                    Layout.columnSpan: 3
                    Layout.fillWidth: true
                    maximumLength: 32
                    placeholderText: "Digite aqui"
                    echoMode: TextInput.Password
                    text: g_settings.activateCode
                    readonly property bool valid: ModuleForm.activationCodeProblem(text) === ""
                    onTextChanged: g_settings.activateCode = text
                    onActiveFocusChanged: {
                        if (!activeFocus)
                            page.verifyActCode(false)
                    }
                    Keys.onPressed: function (event) {
                        if (event.matches(StandardKey.Paste)) {
                            event.accepted = true
                            page.pasteInto(actCode, ModuleForm.CodePaste, tipActCode)
                        }
                    }
                }

                Label {
                    objectName: "labelCnpjCompany"
                    text: "CNPJ Estabelecimento: <font color=\"red\">*</font>"
                    textFormat: Text.StyledText
                }
                TextField {
                    id: cnpjCompany
                    objectName: "cnpjCompany"
                    Accessible.name: "CNPJ do estabelecimento"
                    Layout.columnSpan: 3
                    Layout.fillWidth: true
                    inputMask: "99.999.999/9999-99"
                    maximumLength: 18
                    readonly property bool valid: ModuleForm.cnpjProblem(text) === ""
                    onTextChanged: g_settings.cnpj = page.writeCnpj(cnpjCompany, g_settings.cnpj)
                    onActiveFocusChanged: {
                        if (!activeFocus)
                            page.verifyDataCnpj(cnpjCompany, false)
                    }
                    Keys.onPressed: function (event) {
                        if (event.matches(StandardKey.Paste)) {
                            event.accepted = true
                            page.pasteInto(cnpjCompany, ModuleForm.CnpjPaste, tipCnpj)
                        }
                    }
                }

                Label {
                    objectName: "labelCnpjSwHouse"
                    text: "CNPJ Software House: <font color=\"red\">*</font>"
                    textFormat: Text.StyledText
                }
                TextField {
                    id: cnpjSwHouse
                    objectName: "cnpjSwHouse"
                    Accessible.name: "CNPJ da software house"
                    Layout.columnSpan: 3
                    Layout.fillWidth: true
                    inputMask: "99.999.999/9999-99"
                    maximumLength: 18
                    readonly property bool valid: ModuleForm.cnpjProblem(text) === ""
                    onTextChanged: g_settings.cnpjSH = page.writeCnpj(cnpjSwHouse, g_settings.cnpjSH)
                    onActiveFocusChanged: {
                        if (!activeFocus)
                            page.verifyDataCnpj(cnpjSwHouse, false)
                    }
                    Keys.onPressed: function (event) {
                        if (event.matches(StandardKey.Paste)) {
                            event.accepted = true
                            page.pasteInto(cnpjSwHouse, ModuleForm.CnpjPaste, tipCnpj)
                        }
                    }
                }

                Label {
                    Layout.columnSpan: 4
                    text: "Código de Vinculação:"
                }
                TextField {
                    id: codSignature
                    objectName: "codSignature"
                    Accessible.name: "Código de vinculação"
                    Layout.columnSpan: 4
                    Layout.fillWidth: true
                    wrapMode: TextInput.WrapAnywhere
                    maximumLength: 344
                    text: g_settings.cnpjSignature
                    onTextChanged: g_settings.cnpjSignature = text
                    Keys.onPressed: function (event) {
                        if (event.matches(StandardKey.Paste)) {
                            event.accepted = true
                            page.pasteInto(codSignature, ModuleForm.SignaturePaste, tipSignature)
                        }
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Item {
                Layout.fillWidth: true
            }
            Button {
                objectName: "bCancel"
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                flat: true
                text: "Cancelar"
                Material.foreground: Material.accent
                onClicked: page.cancel()
            }
            Button {
                id: bOk
                objectName: "bOk"
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                flat: true
                text: "Ok"
                Material.foreground: Material.accent
                enabled: sNumber.valid && actCode.valid && cnpjCompany.valid && cnpjSwHouse.valid
                onClicked: page.ok()
            }
        }
    }
}
