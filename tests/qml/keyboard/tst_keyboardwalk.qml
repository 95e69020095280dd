import QtQuick 2.12
import QtQuick.Controls 2.12
import QtTest 1.2
import "qrc:/pages"

// The twelve functions by keyboard alone: Tab reaches each button in reading order, Space or
// Enter presses it, the answer is read, Esc closes it and the focus is back where it was.
TestCase {
    id: testCase
    name: "KeyboardWalk"
    when: windowShown
    width: 1280
    height: 800

    readonly property string code: "12345678"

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

    // In reading order: the grid's rows, left to right.
    readonly property var walk: [
        { button: "buttonActivate", caption: "Ativar", call: "AtivarSAT" },
        { button: "buttonChangeCode", caption: "Trocar Código Ativação", call: "TrocarCodigoDeAtivacao" },
        { button: "buttonNetwork", caption: "Configurar Rede", call: "ConfigurarInterfaceDeRede" },
        { button: "buttonConsult", caption: "Consultar", call: "ConsultarSAT" },
        { button: "buttonStatus", caption: "Estado Operacional", call: "ConsultarStatusOperacional" },
        { button: "buttonEndToEnd", caption: "Teste Fim a Fim", call: "TesteFimAFim" },
        { button: "buttonLink", caption: "Vinculação", call: "AssociarAssinatura" },
        { button: "buttonBlock", caption: "Bloquear", call: "BloquearSAT" },
        { button: "buttonUnblock", caption: "Desbloquear", call: "DesbloquearSAT" },
        { button: "buttonUpdate", caption: "Atualizar", call: "AtualizarSoftwareSAT" },
        { button: "buttonSession", caption: "Consultar Sessão", call: "ConsultarNumeroSessao" },
        { button: "buttonLastSession", caption: "Última Sessão Fiscal", call: "ConsultarUltimaSessaoFiscal" }
    ]

    function init() {
        OrvoSim.reset()
        OrvoSim.factoryReset()
        g_settings.serialNumber = "900004019-19"
        g_settings.dllPath = OrvoSim.path
        g_settings.certificateType = "1 - AC-SAT"
        g_settings.activateCode = code
        g_settings.cnpj = "61.099.008/0001-41"
        g_settings.cnpjSH = "16.716.114/0001-72"
        g_settings.ufName = "35 - SP - SÃO PAULO"
        g_settings.active = true
        page = createTemporaryObject(pageComponent, testCase.parent)
        verify(page)
        receivedSpy.target = findChild(page, "functionsControl")
        receivedSpy.clear()
    }

    function typeText(text) {
        for (var i = 0; i < text.length; ++i)
            keyClick(text.charAt(i))
    }

    function answered() {
        receivedSpy.wait(10000)
        var dialog = findChild(page, "resultDialog")
        tryCompare(dialog, "opened", true)
        compare(dialog.busy.running, false)
        verify(dialog.appendList.count >= 2)
        keyClick(Qt.Key_Escape)
        tryCompare(dialog, "visible", false)
    }

    function test_twelveFunctionsByKeyboard() {
        page.forceActiveFocus()
        keyClick(Qt.Key_Tab)
        for (var i = 0; i < walk.length; ++i) {
            var step = walk[i]
            var button = findChild(page, step.button)
            verify(button.activeFocus, step.caption + " is not where Tab leads")
            // Named by its caption, not by its glyph.
            compare(button.Accessible.name, step.caption)
            receivedSpy.clear()
            keyClick(i % 2 === 0 ? Qt.Key_Space : Qt.Key_Return)
            if (step.button === "buttonChangeCode") {
                var dialog = findChild(page, "dialogChangeKey")
                tryCompare(dialog, "opened", true)
                verify(findChild(dialog, "cmbCode").activeFocus)
                keyClick(Qt.Key_Tab)
                verify(findChild(dialog, "actCode").activeFocus)
                keyClick(Qt.Key_Tab)
                // Passing through the masked current code keeps it.
                compare(g_settings.activateCode, code)
                verify(findChild(dialog, "newActCode").activeFocus)
                typeText("novo-codigo-9")
                keyClick(Qt.Key_Tab)
                typeText("novo-codigo-9")
                keyClick(Qt.Key_Return)
                tryCompare(dialog, "visible", false)
            }
            answered()
            verify(OrvoSim.lastCall().indexOf(step.call + "|") === 0, OrvoSim.lastCall().substring(0, 80))
            if (step.button === "buttonChangeCode")
                compare(g_settings.activateCode, "novo-codigo-9")
            verify(button.activeFocus, "the focus left " + step.caption)
            keyClick(Qt.Key_Tab)
        }
    }

    // The change of code can be given up by keyboard too, with nothing sent.
    function test_changeCodeCancelled() {
        var dialog = findChild(page, "dialogChangeKey")
        var button = findChild(page, "buttonChangeCode")
        button.forceActiveFocus()
        keyClick(Qt.Key_Return)
        tryCompare(dialog, "opened", true)
        var cancel = dialog.standardButton(Dialog.Cancel)
        compare(cancel.text, "Cancelar")
        keyClick(Qt.Key_Escape)
        tryCompare(dialog, "visible", false)
        compare(OrvoSim.lastCall(), "")
        button.forceActiveFocus()
        keyClick(Qt.Key_Return)
        tryCompare(dialog, "opened", true)
        mouseClick(cancel)
        tryCompare(dialog, "visible", false)
        compare(OrvoSim.lastCall(), "")
    }
}
