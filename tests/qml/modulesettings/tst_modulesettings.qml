import QtQuick 2.12
import QtQuick.Controls 2.12
import QtTest 1.2
import Orvo.FiscalCode 1.0
import Orvo.FiscalModule 1.0
import Orvo.DriverCheck 1.0
import "qrc:/pages"

// The module settings page on its own, driven through its controls.
ModuleSettingsFixture {
    id: testCase
    name: "ModuleSettings"

    Component {
        id: pageComponent
        ModuleSettingsPage {
            width: 800
            height: 860
        }
    }

    FiscalModule {
        id: module
    }

    SignalSpy {
        id: receivedSpy
        target: module
        signalName: "received"
    }

    SignalSpy {
        id: diagnosisSpy
        target: DriverCheck
        signalName: "driverDiagnosed"
    }

    function diagnosed(path) {
        for (var i = 0; i < diagnosisSpy.count; ++i) {
            if (diagnosisSpy.signalArguments[i][0] === path)
                return true
        }
        return false
    }

    function initTestCase() {
        OrvoSim.captureLog()
        storeModules()
    }

    function init() {
        storeModule(inUse)
        receivedSpy.clear()
    }

    function createPage() {
        var page = createTemporaryObject(pageComponent, testCase)
        verify(page !== null)
        return page
    }

    // However the nine digits get in, the check digits follow; a paste that is not a serial
    // number is refused with a word and leaves the field as it was.
    function test_serialCompletion_data() {
        return [
            { tag: "typed", typed: "123456789", field: "123456789-09", note: "" },
            { tag: "pasted with blanks", pasted: " 123 456 789 ", field: "123456789-09", note: "" },
            { tag: "pasted as printed", pasted: "123456789-09\n", field: "123456789-09", note: "" },
            { tag: "pasted with a label", pasted: "Série: 123456789", field: "123456789-09",
              note: "O texto colado tinha letras ou símbolos: só os dígitos foram usados." },
            { tag: "pasted, too long", pasted: "1234567890123", field: "900004019-19",
              note: "Número de série tem 11 dígitos; o texto colado tem 13. Nada foi colado." },
            { tag: "pasted, no digits", pasted: "não sei", field: "900004019-19",
              note: "O texto colado não tem dígitos: Número de série não foi alterado." }
        ]
    }

    function test_serialCompletion(data) {
        var page = createPage()
        var sNumber = find(page, "sNumber")
        if (data.typed)
            typeInto(sNumber, data.typed)
        else
            paste(sNumber, data.pasted)
        compare(sNumber.text, data.field)
        compare(g_settings.serialNumber, data.field)
        var tip = find(page, "tipSerie")
        if (data.note !== "") {
            tryCompare(tip, "visible", true)
            compare(tip.text, data.note)
        }
    }

    function test_completedSerialLoadsSavedModule() {
        var page = createPage()
        typeInto(find(page, "sNumber"), "123456789")
        settingsAre(saved)
        compare(find(page, "cnpjCompany").text, saved.cnpj)
        compare(find(page, "cnpjSwHouse").text, saved.cnpjSH)
        compare(find(page, "actCode").text, saved.code)
        compare(find(page, "codSignature").text, saved.signature)
        compare(find(page, "cmbManufactorer").currentText, saved.maker)
        compare(find(page, "cmbUF").currentText, saved.uf)
        compare(find(page, "cmbCertType").currentText, saved.cert)
        compare(find(page, "logDllPath").text, saved.log)
    }

    function test_savedSerialChosenFromTheList() {
        var page = createPage()
        var cmbSerial = find(page, "cmbSerial")
        compare(cmbSerial.currentText, inUse.serial)
        choose(cmbSerial, saved.serial)
        settingsAre(saved)
        compare(find(page, "sNumber").text, saved.serial)

        // Passing through the box on the module shown keeps what was typed since.
        typeInto(find(page, "actCode"), "digitado-agora")
        cmbSerial.forceActiveFocus()
        find(page, "codSignature").forceActiveFocus()
        compare(g_settings.activateCode, "digitado-agora")
    }

    // "Ok" waits for the four mandatory fields; each one that is wrong says so when left.
    function test_okNeedsTheFourFields_data() {
        var serial = "Número de série inválido!"
        var code = "Código de Ativação deve ser maior ou igual a oito caracteres alfanuméricos!"
        var cnpj = "CNPJ inválido!"
        return [
            { tag: "serial of eight digits", field: "sNumber", keys: "12345678", ok: false, tip: "tipSerie", message: serial },
            { tag: "serial missing a check digit", field: "sNumber", keys: "123456789", backspaces: 1, ok: false,
              tip: "tipSerie", message: serial },
            { tag: "serial complete", field: "sNumber", keys: "123456789", ok: true },
            { tag: "code of 7", field: "actCode", keys: "abc1234", ok: false, tip: "tipActCode", message: code },
            { tag: "code of 8", field: "actCode", keys: "abc12345", ok: true },
            { tag: "cnpj valid", field: "cnpjCompany", keys: "11222333000181", ok: true },
            { tag: "cnpj punctuated", field: "cnpjCompany", keys: "11.222.333/0001-81", ok: true },
            { tag: "cnpj with a wrong check digit", field: "cnpjCompany", keys: "11222333000182", ok: false,
              tip: "tipCnpj", message: cnpj },
            { tag: "cnpj of fourteen zeros", field: "cnpjSwHouse", keys: "00000000000000", ok: false,
              tip: "tipCnpj", message: cnpj },
            { tag: "cnpj half typed", field: "cnpjSwHouse", keys: "1122233", ok: false, tip: "tipCnpj", message: cnpj },
            { tag: "cnpj empty", field: "cnpjSwHouse", keys: "", ok: true }
        ]
    }

    function test_okNeedsTheFourFields(data) {
        var page = createPage()
        var field = find(page, data.field)
        typeInto(field, data.keys)
        for (var i = 0; i < (data.backspaces || 0); ++i)
            keyClick(Qt.Key_Backspace)
        find(page, "codSignature").forceActiveFocus()
        compare(find(page, "bOk").enabled, data.ok)
        if (data.ok)
            return
        var tip = find(page, data.tip)
        tryCompare(tip, "visible", true)
        compare(tip.text, data.message)
        compare(tip.parent, field)
    }

    function test_emptyCnpjIsKeptEmpty() {
        var page = createPage()
        typeInto(find(page, "cnpjSwHouse"), "")
        compare(g_settings.cnpjSH, "")
        compare(find(page, "bOk").enabled, true)
    }

    function test_pastedCnpj_data() {
        return [
            { tag: "punctuated", pasted: "45.997.418/0001-53", field: "45.997.418/0001-53", note: "" },
            { tag: "with blanks", pasted: "45 997 418 0001 53", field: "45.997.418/0001-53", note: "" },
            { tag: "with its label", pasted: "CNPJ: 45.997.418/0001-53", field: "45.997.418/0001-53",
              note: "O texto colado tinha letras ou símbolos: só os dígitos foram usados." },
            { tag: "too long", pasted: "459974180001530", field: inUse.cnpj,
              note: "CNPJ tem 14 dígitos; o texto colado tem 15. Nada foi colado." }
        ]
    }

    function test_pastedCnpj(data) {
        var page = createPage()
        var field = find(page, "cnpjCompany")
        paste(field, data.pasted)
        compare(field.text, data.field)
        compare(digits(g_settings.cnpj), digits(data.field))
        if (data.note !== "") {
            var tip = find(page, "tipCnpj")
            tryCompare(tip, "visible", true)
            compare(tip.text, data.note)
        }
    }

    function test_codeNeverLongerThan32() {
        var page = createPage()
        var actCode = find(page, "actCode")
        var typed = "abcdefghijklmnopqrstuvwxyz0123456"
        compare(typed.length, 33)
        typeInto(actCode, typed)
        compare(actCode.text, typed.substring(0, 32))
        compare(g_settings.activateCode, typed.substring(0, 32))

        // A pasted code that would not fit is refused whole rather than cut.
        typeInto(actCode, "12345678")
        paste(actCode, " " + typed + "\n")
        compare(actCode.text, "12345678")
        var tip = find(page, "tipActCode")
        tryCompare(tip, "visible", true)
        compare(tip.text, "Código de Ativação tem no máximo 32 caracteres; o texto colado tem 33. Nada foi colado.")

        // A code copied with its line's end goes in without it.
        typeInto(actCode, "")
        paste(actCode, "  codigo-copiado\r\n")
        compare(g_settings.activateCode, "codigo-copiado")
    }

    function test_signaturePastedInLines() {
        var page = createPage()
        var field = find(page, "codSignature")
        typeInto(field, "")
        paste(field, "QUJD\nREVG\n")
        compare(g_settings.cnpjSignature, "QUJDREVG")
    }

    function test_makerChoice_data() {
        return [
            { tag: "Tanca", maker: "Tanca", emptied: true },
            { tag: "Sweda", maker: "Sweda", emptied: true },
            // Their Windows log folders mean nothing here: both paths stay.
            { tag: "Elgin", maker: "Elgin", emptied: false },
            { tag: "NB-ORBITAL", maker: "NB-ORBITAL", emptied: false }
        ]
    }

    function test_makerChoice(data) {
        var page = createPage()
        module.setDll(OrvoSim.path)
        var cmb = find(page, "cmbManufactorer")
        if (data.maker === inUse.maker)
            choose(cmb, "Tanca")
        storeModule(inUse)
        module.setDll(OrvoSim.path)
        choose(cmb, data.maker)
        compare(g_settings.manufactorer, data.maker)
        compare(find(page, "logDllPath").text, data.emptied ? "" : inUse.log)
        compare(find(page, "dllPath").text, data.emptied ? "" : inUse.dll)
        compare(g_settings.dllPath, data.emptied ? "" : inUse.dll)
        compare(OrvoSim.driverInForce(), data.emptied ? "" : inUse.dll)
    }

    function test_integratorOption_data() {
        return [
            { tag: "35", uf: "35 - SP - SÃO PAULO", shown: false },
            { tag: "23", uf: "23 - CE - CEARÁ", shown: true },
            { tag: "43", uf: "43 - RS - RIO GRANDE DO SUL", shown: true }
        ]
    }

    function test_integratorOption(data) {
        var page = createPage()
        var cmbUF = find(page, "cmbUF")
        if (cmbUF.currentText === data.uf)
            choose(cmbUF, "11 - RO - RONDÔNIA")
        choose(cmbUF, data.uf)
        compare(g_settings.ufName, data.uf)
        compare(g_settings.ufCode, data.tag)
        var integrator = find(page, "integrator")
        compare(integrator.visible, data.shown)
        if (!data.shown)
            return
        click(integrator)
        compare(g_settings.integrator, true)
        compare(g_settings.dllPath, g_settings.currentPathApplication + "/libmfe.so")
        compare(find(page, "dllPath").enabled, false)
        compare(find(page, "editDllPath").enabled, false)
        click(integrator)
        compare(g_settings.integrator, false)
        compare(find(page, "editDllPath").enabled, true)
    }

    // A chosen library with blanks and accents in its path is used as it is; a file that is no
    // driver is named as such under the field.
    function test_driverFile_data() {
        return [
            { tag: "blanks and accents", file: "Meus drivers/ação/libsatsim.so", driver: true },
            { tag: "not a driver", file: "drivers/libfalso.so", driver: false }
        ]
    }

    function test_driverFile(data) {
        var path = OrvoSim.root + "/" + data.file
        if (data.driver)
            verify(OrvoSim.copyFile(OrvoSim.path, path))
        else
            verify(OrvoSim.writeTextFile(path, "isto não é uma biblioteca"))
        var page = createPage()
        page.acceptDriverFile("file://" + encodeURI(path))
        compare(g_settings.dllPath, path)
        compare(find(page, "dllPath").text, path)
        compare(OrvoSim.driverInForce(), path)
        var problem = find(page, "driverProblem")
        if (data.driver) {
            module.sendMessage(FiscalCode.CONSULTAR_SAT, "")
            receivedSpy.wait(10000)
            verify(receivedSpy.signalArguments[0][0].payload.indexOf("08000") >= 0)
            // The answer for the library is in, and it has nothing to say.
            tryVerify(function() { return diagnosed(path) }, 10000)
            compare(problem.visible, false)
            return
        }
        tryCompare(problem, "visible", true)
        compare(problem.text, module.checkDriver(path))
        verify(problem.text.indexOf("libfalso.so") >= 0, problem.text)
    }

    function test_logFolderWithBlanksAndAccents() {
        var page = createPage()
        var folder = OrvoSim.root + "/Pasta de logs/operação"
        page.acceptLogFolder("file://" + encodeURI(folder))
        compare(g_settings.logDllPath, folder)
        compare(find(page, "logDllPath").text, folder)
    }

    function test_cancelRestoresTheStoredSettings() {
        var page = createPage()
        typeInto(find(page, "actCode"), "outro-codigo")
        typeInto(find(page, "cnpjCompany"), "45997418000153")
        typeInto(find(page, "codSignature"), "ALTERADA")
        choose(find(page, "cmbUF"), "43 - RS - RIO GRANDE DO SUL")
        choose(find(page, "cmbCertType"), "2 - ICP-Brasil")
        choose(find(page, "cmbManufactorer"), "Tanca")
        click(find(page, "integrator"))
        typeInto(find(page, "sNumber"), "123456789")
        compare(g_settings.serialNumber, saved.serial)

        click(find(page, "bCancel"))
        settingsAre(inUse)
        compare(g_settings.integrator, false)
        compare(OrvoSim.driverInForce(), inUse.dll)
        compare(OrvoSim.storedValue("zev", "GROUP_SETTINGS/SERIAL_NUMBER"), inUse.serial)
        compare(OrvoSim.storedValue("zev", "GROUP_SETTINGS/MANUFACTORER"), inUse.maker)
    }

    // Alone, the page has no dialog to close and no header to start a check: neither is missed.
    // The code typed is stored, and never written into the program's log.
    function test_okAlone() {
        var page = createPage()
        typeInto(find(page, "actCode"), "codigo-novo-77")
        click(find(page, "bOk"))
        compare(OrvoSim.storedValue("zev", "GROUP_SETTINGS/SERIAL_NUMBER"), inUse.serial)
        g_settings.loadFromRegister()
        compare(g_settings.activateCode, "codigo-novo-77")
        verify(OrvoSim.logCount("Ok clicked") > 0)
        compare(OrvoSim.logCount("codigo-novo-77"), 0)
    }

    function visibleTips(page) {
        var shown = []
        var names = ["tipSerie", "tipActCode", "tipCnpj", "tipSignature"]
        for (var i = 0; i < names.length; ++i) {
            if (find(page, names[i]).visible)
                shown.push(names[i])
        }
        return shown
    }

    // The driver's problem takes a line of its own under the driver's path; every label below it
    // stays at the left of its own field, on the same line.
    function test_driverProblemKeepsTheGrid() {
        g_settings.dllPath = OrvoSim.root + "/nao-existe/libsat.so"
        var page = createPage()
        var problem = find(page, "driverProblem")
        tryCompare(problem, "visible", true, 10000)
        wait(50)
        var pairs = [["labelSerial", "sNumber"], ["labelActCode", "actCode"], ["labelCnpjCompany", "cnpjCompany"],
                     ["labelCnpjSwHouse", "cnpjSwHouse"]]
        for (var i = 0; i < pairs.length; ++i) {
            var label = find(page, pairs[i][0])
            var field = find(page, pairs[i][1])
            var l = label.mapToItem(page, 0, 0)
            var f = field.mapToItem(page, 0, 0)
            verify(l.x + label.width <= f.x + 1, pairs[i][0] + " ends at " + (l.x + label.width) + ", field at " + f.x)
            verify(l.x < 40, pairs[i][0] + " at " + l.x)
            // On the field's line.
            verify(l.y + label.height > f.y && l.y < f.y + field.height, pairs[i][0])
        }
        // The problem itself sits in the fields' column.
        verify(problem.mapToItem(page, 0, 0).x >= find(page, "actCode").mapToItem(page, 0, 0).x - 1)
    }

    // Opening a form with four wrong fields shows one tip, the first one's; leaving another wrong
    // field shows its own in its place.
    function test_oneTipAtATime() {
        g_settings.activateCode = "abc"
        g_settings.cnpj = "11.222.333/0001-82"
        g_settings.cnpjSH = "00.000.000/0000-00"
        var page = createPage()
        tryCompare(find(page, "tipActCode"), "visible", true)
        wait(100)
        compare(visibleTips(page), ["tipActCode"])

        find(page, "cnpjCompany").forceActiveFocus()
        find(page, "cnpjSwHouse").forceActiveFocus()
        tryCompare(find(page, "tipCnpj"), "visible", true)
        // The tip it replaces fades out.
        tryVerify(function() { return visibleTips(page).join() === "tipCnpj" }, 2000, visibleTips(page).join())
    }

    // A serial number left half typed keeps the focus until it is whole; an empty one lets go.
    function test_halfTypedSerialKeepsTheFocus() {
        var page = createPage()
        var sNumber = find(page, "sNumber")
        typeInto(sNumber, "1234")
        click(find(page, "actCode"))
        tryCompare(sNumber, "activeFocus", true)
        verify(find(page, "tipSerie").visible)

        typeInto(sNumber, "")
        click(find(page, "actCode"))
        wait(50)
        compare(find(page, "actCode").activeFocus, true)

        typeInto(sNumber, "123456789")
        click(find(page, "actCode"))
        wait(50)
        compare(find(page, "actCode").activeFocus, true)
    }

    // A short window scrolls the form; its scroll bar stands beside the fields, not over them.
    function test_scrollBarBesideTheFields() {
        var page = createTemporaryObject(pageComponent, testCase, { height: 360 })
        var scroll = find(page, "scroll")
        var bar = scroll.ScrollBar.vertical
        tryCompare(bar, "visible", true)
        var barX = bar.mapToItem(page, 0, 0).x
        var names = ["sNumber", "actCode", "cnpjCompany", "codSignature", "cmbUF"]
        for (var i = 0; i < names.length; ++i) {
            var field = find(page, names[i])
            var right = field.mapToItem(page, field.width, 0).x
            verify(right <= barX + 0.5, names[i] + " ends at " + right + ", bar at " + barX)
        }
    }

    // A serial number not saved yet (just typed, or a first start) is still the one shown.
    function test_serialListShowsTheModuleInUse() {
        g_settings.serialNumber = "555555555-55"
        var page = createPage()
        var cmbSerial = find(page, "cmbSerial")
        compare(cmbSerial.currentText, "555555555-55")
        // The saved ones are still there to choose.
        verify(cmbSerial.find(saved.serial) >= 0)
    }
}
