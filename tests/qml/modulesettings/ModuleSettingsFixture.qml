import QtQuick 2.12
import QtQuick.Controls 2.12
import QtTest 1.2

// What the module settings tests share: two modules in the history (the one in use and another
// to load back), a way to put text on the clipboard and to drive the page's controls as the
// technician does.
TestCase {
    id: fixture
    when: windowShown
    // The pages are clicked as a technician would: they must be on the screen.
    visible: true
    width: 900
    height: 900

    readonly property var inUse: ({
        serial: "900004019-19", maker: "Elgin", code: "codigo-em-uso", cnpj: "11.222.333/0001-81",
        cnpjSH: "45.997.418/0001-53", cert: "1 - AC-SAT", uf: "23 - CE - CEARÁ", signature: "QUJDREVG",
        log: OrvoSim.root + "/logs", dll: OrvoSim.path
    })
    readonly property var saved: ({
        serial: "123456789-09", maker: "Sweda", code: "codigo-guardado", cnpj: "45.997.418/0001-53",
        cnpjSH: "11.222.333/0001-81", cert: "2 - ICP-Brasil", uf: "35 - SP - SÃO PAULO", signature: "R1VBUkRBRE8=",
        log: OrvoSim.root + "/outros-logs", dll: OrvoSim.path
    })

    TextInput {
        id: clipboardSource
        visible: false
    }

    function storeModule(m) {
        g_settings.serialNumber = m.serial
        g_settings.manufactorer = m.maker
        g_settings.activateCode = m.code
        g_settings.cnpj = m.cnpj
        g_settings.cnpjSH = m.cnpjSH
        g_settings.certificateType = m.cert
        g_settings.ufName = m.uf
        g_settings.cnpjSignature = m.signature
        g_settings.logDllPath = m.log
        g_settings.dllPath = m.dll
        g_settings.integrator = false
        g_settings.save()
        // The history row is written on the database thread.
        tryVerify(function() {
            g_settings.loadFromRegister()
            return g_settings.serialNumberList.indexOf(m.serial) >= 0
        }, 10000, "module " + m.serial + " in the history")
    }

    // The module in use as stored, and the substitute driver in force.
    function storeModules() {
        storeModule(saved)
        storeModule(inUse)
    }

    function settingsAre(m) {
        compare(g_settings.serialNumber, m.serial)
        compare(g_settings.manufactorer, m.maker)
        compare(g_settings.activateCode, m.code)
        // The store gives the CNPJs back as digits; the page shows them punctuated.
        compare(digits(g_settings.cnpj), digits(m.cnpj))
        compare(digits(g_settings.cnpjSH), digits(m.cnpjSH))
        compare(g_settings.certificateType, m.cert)
        compare(g_settings.ufName, m.uf)
        compare(g_settings.cnpjSignature, m.signature)
        compare(g_settings.logDllPath, m.log)
        compare(g_settings.dllPath, m.dll)
    }

    function digits(text) {
        return text.replace(/[^0-9]/g, "")
    }

    function find(parent, name) {
        var child = findChild(parent, name)
        verify(child !== null, "no control named " + name)
        return child
    }

    // Empties the field and types `text` into it, key by key.
    function typeInto(field, text) {
        field.forceActiveFocus()
        field.selectAll()
        keyClick(Qt.Key_Delete)
        for (var i = 0; i < text.length; ++i)
            keyClick(text.charAt(i))
    }

    function paste(field, text) {
        clipboardSource.text = text
        clipboardSource.selectAll()
        clipboardSource.copy()
        field.forceActiveFocus()
        keySequence(StandardKey.Paste)
    }

    // Opens the combo box and clicks the entry, as a mouse would.
    function choose(combo, text) {
        var index = combo.find(text)
        verify(index >= 0, text + " is not in " + combo.objectName)
        // An editable box opens at its arrow; elsewhere the click lands in its text.
        mouseClick(combo.editable ? combo.indicator : combo)
        tryCompare(combo.popup, "opened", true)
        var list = combo.popup.contentItem
        list.positionViewAtIndex(index, ListView.Center)
        var entry = list.itemAtIndex(index)
        verify(entry !== null)
        mouseClick(entry)
        tryCompare(combo.popup, "visible", false)
        compare(combo.currentText, text)
    }
}
