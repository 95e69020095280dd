import QtQuick 2.12
import QtQuick.Controls 2.12
import QtTest 1.2
import "../support"

// What the module settings tests share: two modules in the history, the one in use and another
// to load back.
PageTestCase {
    id: fixture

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
}
