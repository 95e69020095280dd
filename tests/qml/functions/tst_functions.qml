import QtQuick 2.12
import QtQuick.Controls 2.12
import QtTest 1.2
import "qrc:/pages"

// The functions page as the technician uses it: each button's request as the driver receives it,
// and each answer as the rows of the result dialog.
TestCase {
    id: testCase
    name: "FiscalFunctions"
    when: windowShown
    width: 1280
    height: 800

    readonly property string code: "12345678"
    readonly property string cnpj: "61099008000141"
    readonly property string cnpjSH: "16716114000172"
    readonly property string sp: "35 - SP - SÃO PAULO"
    readonly property string ce: "23 - CE - CEARÁ"

    property var page: null

    Component {
        id: pageComponent
        FiscalFunctions {
            anchors.fill: parent
        }
    }

    SignalSpy {
        id: receivedSpy
        signalName: "received"
    }

    TextEdit {
        id: clipboardProbe
    }

    function init() {
        OrvoSim.reset()
        OrvoSim.factoryReset()
        g_settings.certificateType = "1 - AC-SAT"
        g_settings.activateCode = code
        g_settings.cnpj = "61.099.008/0001-41"
        g_settings.cnpjSH = "16.716.114/0001-72"
        g_settings.cnpjSignature = "QUJD"
        g_settings.ufName = sp
        g_settings.active = true
        // A test case is never shown itself: the page goes straight into the window.
        page = createTemporaryObject(pageComponent, testCase.parent)
        verify(page)
        receivedSpy.target = findChild(page, "functionsControl")
        receivedSpy.clear()
    }

    function press(name) {
        var button = findChild(page, name)
        verify(button, name)
        mouseClick(button)
    }

    function pressAndWait(name) {
        press(name)
        receivedSpy.wait(10000)
        return resultDialog()
    }

    function closeResult() {
        var dialog = resultDialog()
        dialog.close()
        tryCompare(dialog, "visible", false)
    }

    function resultDialog() {
        return findChild(page, "resultDialog")
    }

    function rows(dialog) {
        var list = []
        for (var i = 0; i < dialog.appendList.count; ++i)
            list.push(dialog.appendList.get(i))
        return list
    }

    // The driver's last call without its session number.
    function lastCallWithoutSession() {
        var parts = OrvoSim.lastCall().split("|")
        parts.splice(1, 1)
        return parts.join("|")
    }

    function test_buttonSendsItsRequest_data() {
        return [
            { tag: "Ativar", button: "buttonActivate", call: "AtivarSAT|1|" + code + "|" + cnpj + "|35" },
            { tag: "Consultar", button: "buttonConsult", call: "ConsultarSAT" },
            { tag: "Estado Operacional SAT", button: "buttonStatus", call: "ConsultarStatusOperacional|" + code },
            { tag: "Estado Operacional MF-e", button: "buttonStatus", uf: ce,
              call: "ConsultarStatusOperacionalMFE|" + code },
            { tag: "Estado Operacional, not active", button: "buttonStatus", active: false,
              call: "ConsultarStatusOperacional|73519246" },
            { tag: "Configurar Rede SAT", button: "buttonNetwork",
              call: "ConfigurarInterfaceDeRede|" + code + "|", document: "lan" },
            { tag: "Configurar Rede MF-e, not active", button: "buttonNetwork", uf: ce, active: false,
              call: "ConfigurarInterfaceDeRedeMFE|73519246|", document: "all" },
            { tag: "Teste Fim a Fim", button: "buttonEndToEnd", call: "TesteFimAFim|" + code + "|<", prefix: true },
            { tag: "Vinculação", button: "buttonLink", call: "AssociarAssinatura|" + code + "|" + cnpjSH + cnpj + "|QUJD" },
            { tag: "Bloquear", button: "buttonBlock", call: "BloquearSAT|" + code },
            { tag: "Desbloquear", button: "buttonUnblock", call: "DesbloquearSAT|" + code },
            { tag: "Atualizar", button: "buttonUpdate", call: "AtualizarSoftwareSAT|" + code },
            { tag: "Consultar Sessão", button: "buttonSession", call: "ConsultarNumeroSessao|" + code + "|",
              prefix: true },
            { tag: "Última Sessão Fiscal", button: "buttonLastSession", call: "ConsultarUltimaSessaoFiscal|" + code }
        ]
    }

    function test_buttonSendsItsRequest(data) {
        if (data.uf !== undefined)
            g_settings.ufName = data.uf
        if (data.active !== undefined)
            g_settings.active = data.active
        var dialog = pressAndWait(data.button)
        var call = lastCallWithoutSession()
        // The cable's document alone for a SAT, every interface's for an MF-e.
        if (data.document === "lan")
            data.call += g_network.lanConfig ? g_network.lanConfig.packToXml() : ""
        else if (data.document === "all")
            data.call += g_network.packToXml() + "|"
        if (data.prefix)
            verify(call.indexOf(data.call) === 0, call.substring(0, 200))
        else
            compare(call, data.call)
        // The answer is shown: a fresh dialog, no longer busy, titled after the function.
        verify(dialog.visible)
        compare(dialog.busy.running, false)
        compare(dialog.titledlg, "Retorno da função " + call.split("|")[0])
        verify(dialog.appendList.count >= 3)
    }

    // Without a state the module understands, nothing is sent and the technician reads why.
    function test_otherStateIsExplained_data() {
        return [
            { tag: "Estado Operacional", button: "buttonStatus", uf: "33 - RJ - RIO DE JANEIRO" },
            { tag: "Configurar Rede", button: "buttonNetwork", uf: "33 - RJ - RIO DE JANEIRO" },
            { tag: "Estado Operacional, no state", button: "buttonStatus", uf: "" }
        ]
    }

    function test_otherStateIsExplained(data) {
        g_settings.ufName = data.uf
        press(data.button)
        var dialog = resultDialog()
        verify(dialog)
        tryCompare(dialog, "opened", true)
        compare(dialog.busy.running, false)
        var shown = rows(dialog)
        compare(shown.length, 1)
        verify(shown[0].value.indexOf("SP (SAT) ou CE (MF-e)") >= 0, shown[0].value)
        wait(200)
        compare(receivedSpy.count, 0)
        compare(OrvoSim.lastCall(), "")
    }

    function test_labelsFollowTheReturnCode_data() {
        return [
            { tag: "06", button: "buttonLastSession", fn: "ConsultarUltimaSessaoFiscal",
              answer: "000010|06000|0000|Emitido com sucesso + conteúdo notas.|||QmFzZTY0|20190102030405|CFe35190161099008000141590000040190000011234567|10.00|16716114000172|QUJD",
              labels: "names1" },
            { tag: "07", button: "buttonLastSession", fn: "ConsultarUltimaSessaoFiscal",
              answer: "000010|07000|0000|Cupom cancelado com sucesso + conteúdo CF-e-SAT cancelado.|||QmFzZTY0",
              labels: "names1" },
            { tag: "09", button: "buttonLastSession", fn: "ConsultarUltimaSessaoFiscal",
              answer: "000010|09000|Emitido com sucesso|||QmFzZTY0|02/01/2019 03:04:05|123|CFe35190161",
              labels: "retFimAFim" },
            // A link answer has no alert code: its message reads as a message.
            { tag: "13", button: "buttonLink", fn: "AssociarAssinatura",
              answer: "000010|13000|Assinatura do AC registrada||", labels: "names2" },
            // Some makers put an alert code before the message of a busy answer.
            { tag: "08098 with an alert code", button: "buttonConsult", fn: "ConsultarSAT",
              answer: "000412|08098|0000|SAT em processamento. Tente novamente.||", labels: "names2",
              alertCode: true },
            { tag: "09, end-to-end", button: "buttonEndToEnd", fn: "TesteFimAFim",
              answer: "000010|09000|Emitido com sucesso|||QmFzZTY0|20190102030405|123|CFe35190161",
              labels: "retFimAFim" },
            { tag: "19003", button: "buttonLastSession", fn: "ConsultarUltimaSessaoFiscal",
              answer: "000010|19003|Não existe sessão fiscal||", labels: "names2" },
            { tag: "EEEEE", button: "buttonLastSession", fn: "ConsultarUltimaSessaoFiscal", timeout: true,
              labels: "names2" }
        ]
    }

    function test_labelsFollowTheReturnCode(data) {
        if (data.timeout)
            OrvoSim.setNextNull(data.fn)
        else
            OrvoSim.setNextAnswer(data.fn, data.answer)
        var dialog = pressAndWait(data.button)
        var labels = page[data.labels].slice()
        if (data.alertCode)
            labels.splice(2, 0, "Código CCCC")
        var shown = rows(dialog)
        var fields = data.timeout ? 3 : data.answer.split("|").length
        compare(shown.length, fields)
        for (var i = 0; i < shown.length; ++i)
            compare(shown[i].name, labels[i], "row " + i)
        if (data.timeout) {
            compare(shown[1].value, "EEEEE")
            compare(shown[2].value, "TIMEOUT")
        } else {
            compare(shown[1].value, data.answer.split("|")[1])
        }
    }

    // An answer is the driver's text: a tag in it is shown as written, never obeyed (no image
    // fetched from the network, no font, no link).
    function test_answerIsNeverReadAsMarkup() {
        var port = OrvoSim.listen()
        var image = "<img src=\"http://127.0.0.1:" + port + "/x.png\">"
        var font = "<font size=7 color=red>ATIVADO</font>"
        var link = "<a href=\"http://127.0.0.1:" + port + "/y\">aqui</a>"
        OrvoSim.setNextAnswer("ConsultarSAT", "000011|08000|" + image + "|" + font + "|" + link)
        var dialog = pressAndWait("buttonConsult")
        var list = dialog.list
        tryVerify(function() { return list.count === 5 && list.itemAtIndex(4) !== null })
        for (var i = 2; i < 5; ++i) {
            var value = findChild(list.itemAtIndex(i), "rowValue")
            verify(value)
            compare(value.textFormat, Text.PlainText)
            // The text laid out is the text received, brackets and all.
            verify(value.contentWidth > 0)
        }
        compare(findChild(list.itemAtIndex(2), "rowValue").text, image)
        wait(500)
        compare(OrvoSim.connectionsSeen(), 0)
    }

    // The change of code refuses what would reach the module as pieces of the codes.
    function test_changeCodeRefusesSeparators() {
        press("buttonChangeCode")
        var dialog = findChild(page, "dialogChangeKey")
        tryCompare(dialog, "opened", true)
        var problem = findChild(dialog, "changeCodeProblem")
        var ok = dialog.standardButton(Dialog.Ok)
        findChild(dialog, "newActCode").text = "novo|codigo"
        findChild(dialog, "confNewActCode").text = "novo|codigo"
        verify(problem.visible)
        verify(problem.text.indexOf("não pode ter") >= 0, problem.text)
        compare(ok.enabled, false)
        findChild(dialog, "newActCode").text = "novocodigo"
        findChild(dialog, "confNewActCode").text = "novocodigo"
        compare(problem.visible, false)
        compare(ok.enabled, true)
        dialog.close()
    }

    function test_extraFieldsHaveEmptyLabels() {
        var fields = ["000011", "08000", "SAT em operação", "", ""]
        while (fields.length < 60)
            fields.push("campo " + fields.length)
        OrvoSim.setNextAnswer("ConsultarSAT", fields.join("|"))
        var shown = rows(pressAndWait("buttonConsult"))
        compare(shown.length, 60)
        compare(shown[57].name, "CFE pendentes")
        compare(shown[58].name, "")
        compare(shown[59].name, "")
        compare(shown[59].value, "campo 59")
    }

    function test_statusRowsComeFromTheModule() {
        var dialog = pressAndWait("buttonStatus")
        var shown = rows(dialog)
        verify(shown.length >= 28, shown.length)
        compare(shown[1].value, "10000")
        var list = dialog.list
        // The columns are wide enough for the longest label, and never narrower than they started.
        tryVerify(function() { return list.columnWidths["name"] > 100 }, 2000,
                  JSON.stringify(list.columnWidths) + " " + list.count + " " + dialog.appendList.count)
        verify(list.columnWidths["value"] >= 50)
        verify(list.nameWidth <= list.width * 0.45 + 0.5)
    }

    // The verdict sits above the rows: one line per finding, its level, figure and advice.
    function test_statusVerdictAboveTheRows_data() {
        return [
            { tag: "healthy SAT", fault: "", overall: "ok" },
            { tag: "certificate expiring", fault: "cert-expiring", overall: "atenção",
              area: "Certificado", figure: "vence em 10 dias" },
            { tag: "MF-e blocked by SEFAZ", fault: "sefaz-blocked", uf: ce, overall: "crítico",
              area: "Bloqueio", figure: "bloqueado pela SEFAZ" },
            { tag: "memory full", fault: "memory-full memory-units", overall: "crítico",
              area: "Memória", figure: "96 % usada" }
        ]
    }

    function test_statusVerdictAboveTheRows(data) {
        var faultFile = OrvoSim.root + "/simulator/fault"
        verify(OrvoSim.writeTextFile(faultFile, data.fault))
        if (data.uf !== undefined)
            g_settings.ufName = data.uf
        // An activated unit: it has a certificate and has talked to the tax authority.
        var activation = pressAndWait("buttonActivate")
        activation.close()
        tryCompare(activation, "visible", false)
        receivedSpy.clear()
        var dialog = pressAndWait("buttonStatus")
        OrvoSim.removeFile(faultFile)
        var view = findChild(dialog, "healthVerdict")
        verify(view && view.shown)
        compare(dialog.verdict.overallName, data.overall)
        // One line under another: the summary first, each finding below the one before.
        var lines = findChildren(view, "healthFinding")
        compare(lines.length, dialog.verdict.findings.length)
        tryVerify(function() {
            for (var l = 1; l < lines.length; ++l)
                if (lines[l].y < lines[l - 1].y + lines[l - 1].height)
                    return false
            return lines[0].y > 0
        }, 3000, "findings overlap")
        // The list's header, above the first row, so both scroll together.
        verify(view.height > 0)
        // In sight when the answer opens, above the rows.
        var header = findChild(dialog, "resultHeader")
        verify(header.visible && header.height > 0)
        verify(header.mapToItem(dialog.list, 0, header.height).y <= 0.5)
        verify(view.mapToItem(header, 0, 0).y >= -0.5)
        var summary = findChild(view, "healthSummary")
        verify(summary.text.indexOf("Saúde do módulo: ") === 0, summary.text)
        if (data.area === undefined) {
            compare(summary.text, "Saúde do módulo: Módulo saudável")
            return
        }
        var found = false
        for (var i = 0; i < dialog.verdict.findings.length; ++i) {
            var finding = dialog.verdict.findings[i]
            if (finding.areaName === data.area) {
                found = true
                compare(finding.levelName, data.overall)
                verify(finding.figure.indexOf(data.figure) === 0, finding.figure)
                verify(finding.advice.length > 0)
            }
        }
        verify(found, data.area)
        // The copied text starts with the verdict.
        mouseClick(findChild(dialog, "copyButton"))
        clipboardProbe.text = ""
        clipboardProbe.paste()
        verify(clipboardProbe.text.indexOf("Saúde do módulo: ") === 0, clipboardProbe.text)
        verify(clipboardProbe.text.indexOf(data.area + ": " + data.overall + ": " + data.figure) > 0,
               clipboardProbe.text)
    }

    // "Diagnóstico": four steps, the verdict above them, the module's identity and a report.
    function test_diagnosisOfUnhealthyUnits_data() {
        return [
            { tag: "certificate expired", fault: "cert-expired", area: "Certificado", level: "crítico",
              figure: "vencido há 3 dias", status: "ConsultarStatusOperacional" },
            { tag: "12 days without communication", fault: "no-communication", area: "Comunicação com a SEFAZ",
              level: "crítico", figure: "há 12 dias", status: "ConsultarStatusOperacional" },
            { tag: "MF-e holding CF-e", fault: "no-communication", uf: ce, area: "CF-e pendentes",
              level: "atenção", figure: "37 CF-e aguardando transmissão", status: "ConsultarStatusOperacionalMFE" },
            { tag: "MF-e memory full", fault: "memory-full memory-units", uf: ce, area: "Memória", level: "crítico",
              figure: "96 % usada", status: "ConsultarStatusOperacionalMFE" },
            { tag: "clock off", fault: "clock-off", area: "Relógio", level: "atenção",
              figure: "módulo 10 min adiantado", status: "ConsultarStatusOperacional" },
            { tag: "blocked by SEFAZ", fault: "sefaz-blocked", area: "Bloqueio", level: "crítico",
              figure: "bloqueado pela SEFAZ", status: "ConsultarStatusOperacional" }
        ]
    }

    function test_diagnosisOfUnhealthyUnits(data) {
        var faultFile = OrvoSim.root + "/simulator/fault"
        verify(OrvoSim.writeTextFile(faultFile, data.fault))
        if (data.uf !== undefined)
            g_settings.ufName = data.uf
        var activation = pressAndWait("buttonActivate")
        activation.close()
        tryCompare(activation, "visible", false)

        var diagnosis = findChild(page, "diagnosis")
        // Nothing answers for the checks on this computer: they fail quickly and say so.
        diagnosis.ntpHost = "127.0.0.1"
        diagnosis.ntpPort = 9
        diagnosis.spHost = "127.0.0.1"
        diagnosis.spPort = 9
        diagnosis.ceHost = "127.0.0.1"
        diagnosis.cePort = 9
        diagnosis.checkTimeLimit = 500
        press("buttonDiagnosis")
        var dialog = findChild(page, "diagnosisDialog")
        tryCompare(dialog, "opened", true)
        tryCompare(diagnosis, "finished", true, 20000)
        OrvoSim.removeFile(faultFile)
        compare(OrvoSim.lastCall().split("|")[0], data.status)

        var steps = diagnosis.steps
        compare(steps.length, 4)
        compare(steps[0].state, "ok")
        compare(steps[1].state, "ok")
        compare(steps[2].state, "falhou")
        verify(steps[2].outcome.indexOf("não respondeu") > 0, steps[2].outcome)

        var verdictView = findChild(dialog, "diagnosisVerdict")
        verify(verdictView.shown)
        var figures = findChildren(verdictView, "findingFigure")
        var shown = false
        for (var i = 0; i < figures.length; ++i)
            if (figures[i].text.indexOf(data.area + ": " + data.figure) === 0)
                shown = true
        verify(shown, data.area + ": " + data.figure)
        var identity = findChildren(dialog, "identityValue")
        compare(identity[0].text, "900004019")

        var result = dialog.saveReportTo("file://" + OrvoSim.root)
        verify(result.ok, result.path)
        verify(OrvoSim.fileExists(result.path))
        compare(findChild(dialog, "reportStatus").text, "Relatório salvo em " + result.path)
        var text = diagnosis.reportText()
        verify(text.indexOf(data.figure) > 0, text)
        verify(text.indexOf(code) < 0)
        mouseClick(findChild(dialog, "closeDiagnosisButton"))
        tryCompare(dialog, "visible", false)
    }

    function findChildren(item, name) {
        var found = []
        if (!item)
            return found
        if (item.objectName === name)
            found.push(item)
        var children = []
        var count = item.children ? item.children.length : 0
        for (var i = 0; i < count; ++i)
            children.push(item.children[i])
        // A dialog is no item: its content hangs from its content item.
        if (item.contentItem && children.indexOf(item.contentItem) < 0)
            children.push(item.contentItem)
        for (i = 0; i < children.length; ++i)
            found = found.concat(findChildren(children[i], name))
        return found
    }

    // "Teste Fim a Fim": what the returned CF-e says, above the rows, and the XML itself.
    function test_endToEndShowsTheReturnedCfe() {
        // An activated unit linked to the software house signs the test sale.
        g_settings.cnpjSignature = new Array(345).join("A")
        var steps = ["buttonActivate", "buttonLink"]
        for (var i = 0; i < steps.length; ++i) {
            var earlier = pressAndWait(steps[i])
            earlier.close()
            tryCompare(earlier, "visible", false)
            receivedSpy.clear()
        }
        var dialog = pressAndWait("buttonEndToEnd")
        var shown = rows(dialog)
        compare(shown[1].value, "09000")
        var summary = findChild(dialog, "cfeSummary")
        verify(summary.visible)
        var cfeRows = dialog.cfeRows
        compare(cfeRows.length, 5)
        compare(cfeRows[0].name, "Chave de acesso")
        // The key the module gave in its answer's last field, without "CFe".
        compare("CFe" + cfeRows[0].value, shown[8].value)
        compare(cfeRows[1].value, shown[7].value)
        compare(cfeRows[4].value, "61.099.008/0001-41")
        verify(/^\d\d\/\d\d\/\d{4} \d\d:\d\d:\d\d$/.test(cfeRows[2].value), cfeRows[2].value)
        var showXml = findChild(dialog, "showXmlButton")
        verify(showXml.visible)
        showXml.clicked()
        var xmlDialog = dialog.xmlView
        tryCompare(xmlDialog, "opened", true)
        verify(dialog.cfe.xml.indexOf("\n  <infCFe") > 0, dialog.cfe.xml)
    }

    function test_otherAnswersHaveNoVerdict() {
        var dialog = pressAndWait("buttonConsult")
        compare(findChild(dialog, "healthVerdict").shown, false)
        compare(findChild(dialog, "resultHeader").visible, false)
    }

    function test_eachRequestGetsAFreshDialog() {
        OrvoSim.setNextDelay("ConsultarSAT", 600)
        press("buttonConsult")
        var first = resultDialog()
        verify(first.busy.running)
        compare(first.appendList.count, 0)
        receivedSpy.wait(10000)
        compare(first.busy.running, false)
        verify(first.appendList.count > 0)
        first.close()
        tryCompare(first, "visible", false)
        pressAndWait("buttonUpdate")
        var second = resultDialog()
        verify(second !== first)
        compare(second.titledlg, "Retorno da função AtualizarSoftwareSAT")
    }

    function test_rowsAreCopiedAndSaved() {
        var dialog = pressAndWait("buttonConsult")
        mouseClick(findChild(dialog, "copyButton"))
        compare(findChild(dialog, "resultStatus").text, "Copiado para a área de transferência.")
        clipboardProbe.text = ""
        clipboardProbe.paste()
        verify(clipboardProbe.text.indexOf("Código EEEEE: 08000") >= 0, clipboardProbe.text)

        var result = dialog.saveTo("file://" + OrvoSim.root)
        verify(result.ok, result.path)
        verify(result.path.indexOf(OrvoSim.root + "/ConsultarSAT_") === 0, result.path)
        var text = OrvoSim.readTextFile(result.path)
        verify(text.indexOf("Numero sessão: ") === 0, text)
        verify(text.indexOf("\nMensagem EEEEE: SAT em operação\n") > 0, text)
        compare(findChild(dialog, "resultStatus").text, "Salvo em " + result.path)

        var failed = dialog.saveTo(OrvoSim.root + "/pasta que não existe")
        verify(!failed.ok)
        verify(findChild(dialog, "resultStatus").text.indexOf("Não foi possível gravar") === 0)
    }

    // The folder chooser is built on the first "Salvar" and the rows go where it is told.
    function test_saveButtonOpensTheFolderChooser() {
        var dialog = pressAndWait("buttonConsult")
        compare(findChild(page, "resultFolderChooser"), null)
        mouseClick(findChild(dialog, "saveButton"))
        var chooser = findChild(page, "resultFolderChooser")
        verify(chooser)
        tryCompare(chooser, "opened", true)
        compare(chooser.title, "Pasta onde salvar o retorno")
        verify(chooser.selectFolder)
        chooser.chosen("file://" + OrvoSim.root)
        var status = findChild(dialog, "resultStatus").text
        verify(status.indexOf("Salvo em " + OrvoSim.root + "/ConsultarSAT_") === 0, status)
    }

    function openChangeCode() {
        press("buttonChangeCode")
        var dialog = findChild(page, "dialogChangeKey")
        tryCompare(dialog, "opened", true)
        return dialog
    }

    function test_changeCodeSendsTheChosenType_data() {
        return [
            { tag: "activation code", index: 0, type: "1" },
            { tag: "emergency code", index: 1, type: "2" }
        ]
    }

    function test_changeCodeSendsTheChosenType(data) {
        var dialog = openChangeCode()
        var combo = findChild(dialog, "cmbCode")
        combo.currentIndex = data.index
        compare(combo.displayText.indexOf("Tipo do Código: " + data.type + " - "), 0)
        findChild(dialog, "newActCode").text = "novo-codigo-1"
        findChild(dialog, "confNewActCode").text = "novo-codigo-1"
        dialog.accept()
        receivedSpy.wait(10000)
        compare(lastCallWithoutSession(), "TrocarCodigoDeAtivacao|" + code + "|" + data.type
                + "|novo-codigo-1|novo-codigo-1")
    }

    function test_showPasswordUnmasksTheCodes() {
        var dialog = openChangeCode()
        var fields = ["actCode", "newActCode", "confNewActCode"]
        for (var i = 0; i < fields.length; ++i)
            compare(findChild(dialog, fields[i]).echoMode, TextInput.PasswordEchoOnEdit)
        mouseClick(findChild(dialog, "showPassword"))
        for (i = 0; i < fields.length; ++i)
            compare(findChild(dialog, fields[i]).echoMode, TextInput.Normal)
        // Escape closes without sending.
        keyClick(Qt.Key_Escape)
        tryCompare(dialog, "opened", false)
        compare(OrvoSim.lastCall(), "")
    }

    function test_newCodeIsStoredOnlyAfterSuccess_data() {
        return [
            { tag: "18000", answer: "000020|18000|Código de ativação alterado com sucesso||", stored: "codigo-novo-1" },
            { tag: "18001", answer: "000020|18001|Código de ativação inválido||", stored: "codigo-antigo" }
        ]
    }

    function test_newCodeIsStoredOnlyAfterSuccess(data) {
        g_settings.activateCode = "codigo-antigo"
        g_settings.save()
        var dialog = openChangeCode()
        compare(findChild(dialog, "actCode").text, "codigo-antigo")
        findChild(dialog, "newActCode").text = "codigo-novo-1"
        findChild(dialog, "confNewActCode").text = "codigo-novo-1"
        OrvoSim.setNextAnswer("TrocarCodigoDeAtivacao", data.answer)
        dialog.accept()
        receivedSpy.wait(10000)
        compare(rows(resultDialog())[1].value, data.tag)
        compare(g_settings.activateCode, data.stored)
        g_settings.activateCode = "outro"
        g_settings.loadFromRegister()
        compare(g_settings.activateCode, data.stored)
    }

    // An activation that answers 04000 turns "Módulo Ativado?" on and stores it, so the next
    // function sends the real code instead of the placeholder.
    function test_activationTurnsTheSwitchOn() {
        g_settings.active = false
        g_settings.activateCode = "codigo-real-1"
        g_settings.save()
        OrvoSim.setNextAnswer("AtivarSAT", "000030|04000|Ativado corretamente|||")
        pressAndWait("buttonActivate")
        compare(g_settings.active, true)
        compare(String(OrvoSim.storedValue("zev", "GROUP_SETTINGS/ACTIVE_MODULE")), "true")

        closeResult()
        pressAndWait("buttonBlock")
        compare(lastCallWithoutSession(), "BloquearSAT|codigo-real-1")
    }

    function test_refusedActivationLeavesTheSwitchOff() {
        g_settings.active = false
        OrvoSim.setNextAnswer("AtivarSAT", "000030|04002|SEFAZ não reconhece este SAT (CNPJ inválido)||")
        pressAndWait("buttonActivate")
        compare(g_settings.active, false)
        closeResult()
        pressAndWait("buttonStatus")
        compare(lastCallWithoutSession(), "ConsultarStatusOperacional|73519246")
    }

    // Below the rows, one sentence says what to do; the rows stay as the module sent them.
    function test_answerCarriesWhatToDo_data() {
        return [
            { tag: "success", fn: "ConsultarSAT", button: "buttonConsult", answer: "000031|08000|SAT em operação||",
              hint: "" },
            { tag: "time-out", fn: "ConsultarSAT", button: "buttonConsult", timeout: true,
              hint: "O módulo não respondeu a tempo." },
            { tag: "status time-out", fn: "ConsultarStatusOperacional", button: "buttonStatus", timeout: true,
              hint: "O módulo não respondeu a tempo." },
            { tag: "busy", fn: "BloquearSAT", button: "buttonBlock",
              answer: "000032|16098|SAT em processamento. Tente novamente.||", hint: "O módulo está ocupado" },
            { tag: "busy with an alert code", fn: "ConsultarSAT", button: "buttonConsult",
              answer: "000412|08098|0000|SAT em processamento. Tente novamente.||", hint: "O módulo está ocupado" },
            { tag: "invalid code", fn: "DesbloquearSAT", button: "buttonUnblock",
              answer: "000033|17001|Código de ativação inválido||", hint: "O módulo recusou o código de ativação." },
            { tag: "not activated", fn: "TesteFimAFim", button: "buttonEndToEnd",
              answer: "000034|09002|SAT ainda não ativado||", hint: "O módulo ainda não foi ativado." },
            { tag: "blocked", fn: "DesbloquearSAT", button: "buttonUnblock",
              answer: "000035|17003|SAT bloqueado pela SEFAZ||", hint: "O módulo está bloqueado pela SEFAZ." },
            { tag: "driver ended", fn: "AtualizarSoftwareSAT", button: "buttonUpdate",
              answer: "000036|EEEEE|O driver do módulo terminou inesperadamente (sinal 11)",
              hint: "O driver parou durante a chamada." }
        ]
    }

    function test_answerCarriesWhatToDo(data) {
        if (data.timeout)
            OrvoSim.setNextNull(data.fn)
        else
            OrvoSim.setNextAnswer(data.fn, data.answer)
        var dialog = pressAndWait(data.button)
        var hint = findChild(dialog, "resultHint")
        verify(hint)
        compare(hint.visible, data.hint !== "")
        if (data.hint !== "")
            verify(hint.text.indexOf(data.hint) === 0, hint.text)
        // The sentence sits below the rows, once the dialog is laid out again.
        var list = dialog.list
        if (data.hint !== "")
            tryVerify(function() {
                return hint.mapToItem(dialog.contentItem, 0, 0).y >= list.mapToItem(dialog.contentItem, 0, 0).y + list.height
            }, 2000, "the sentence is not below the rows")
        var shown = rows(dialog)
        compare(shown[1].value, data.timeout ? "EEEEE" : data.answer.split("|")[1])
    }

    // A first start: no driver and no serial number. The page says so and offers the settings.
    function test_firstStartPointsToTheSettings_data() {
        return [
            { tag: "nothing", dll: "", serial: "", says: "Nenhum módulo configurado" },
            { tag: "no driver", dll: "", serial: "900004019-19", says: "Nenhum driver escolhido" },
            { tag: "no serial number", dll: OrvoSim.path, serial: "", says: "Número de série do módulo não informado" }
        ]
    }

    function test_firstStartPointsToTheSettings(data) {
        var keptDll = g_settings.dllPath
        var keptSerial = g_settings.serialNumber
        g_settings.dllPath = data.dll
        g_settings.serialNumber = data.serial
        var notice = findChild(page, "setupNotice")
        verify(notice)
        tryCompare(notice, "visible", true)
        verify(findChild(page, "setupSentence").text.indexOf(data.says) === 0, findChild(page, "setupSentence").text)
        var spy = createTemporaryObject(spyComponent, testCase, { target: page, signalName: "settingsRequested" })
        mouseClick(findChild(page, "openSettings"))
        compare(spy.count, 1)
        // Once the module is configured the notice goes.
        g_settings.dllPath = OrvoSim.path
        g_settings.serialNumber = "900004019-19"
        compare(notice.visible, false)
        g_settings.dllPath = keptDll
        g_settings.serialNumber = keptSerial
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }
}
