import QtQuick 2.12
import QtTest 1.2
import "qrc:/pages"

// The log viewer page with the substitute driver: extraction, the keyword rule, saving, and the
// advanced search editor.
TestCase {
    id: testCase
    name: "LogView"
    when: windowShown
    // The page is pressed and looked at like a window the technician sees.
    visible: true
    width: 1280
    height: 800

    Component {
        id: pageComponent
        LogViewPage {
            width: testCase.width
            height: testCase.height
        }
    }

    property var page: null
    property string faultFile: OrvoSim.root + "/simulator/fault"
    property string startFolder: ""

    function part(name) {
        var item = findChild(page, name)
        verify(item !== null, "no " + name)
        return item
    }

    function spyOn(target, signalName) {
        var spy = createTemporaryQmlObject("import QtTest 1.2; SignalSpy {}", testCase)
        spy.signalName = signalName
        spy.target = target
        return spy
    }

    // A press-and-hold button, held until it acts.
    function hold(button) {
        var activated = spyOn(button, "activated")
        mousePress(button)
        activated.wait(5000)
        mouseRelease(button)
    }

    function extract() {
        var spy = spyOn(part("logFiscalModule"), "received")
        hold(part("extractButton"))
        spy.wait(20000)
    }

    function row(index) {
        var proxy = part("proxyModel")
        return proxy.get(index)
    }

    function fill(rows) {
        var source = part("sourceModel")
        source.clear()
        for (var i = 0; i < rows.length; ++i)
            source.append(rows[i])
    }

    // The filter follows half a second after the last keystroke.
    function type(text) {
        var timer = part("timerText")
        part("searchBox").text = text
        verify(timer.running)
        tryCompare(timer, "running", false, 5000)
        wait(0)
    }

    function initTestCase() {
        startFolder = OrvoSim.currentPath()
        verify(OrvoSim.makePath(OrvoSim.root + "/simulator"))
        g_settings.serialNumber = "900004019"
    }

    function init() {
        OrvoSim.reset()
        OrvoSim.removeFile(faultFile)
        page = createTemporaryObject(pageComponent, testCase)
        verify(page !== null)
    }

    function cleanup() {
        OrvoSim.removeFile(faultFile)
        OrvoSim.setCurrentPath(startFolder)
    }

    function test_extractionFillsTheTableInOrder() {
        fill([{ "serialnumber": "111", "details": "de antes" }])
        verify(OrvoSim.writeTextFile(faultFile, "log=300"))
        // The driver waits a little: the table must be empty before the first new row.
        OrvoSim.setNextDelay("ExtrairLogs", 1500)
        var source = part("sourceModel")
        var spy = spyOn(part("logFiscalModule"), "received")
        hold(part("extractButton"))
        compare(source.count, 0)
        compare(part("proxyModel").count, 0)
        verify(!part("extractButton").enabled)
        spy.wait(20000)

        compare(OrvoSim.lastCall().indexOf("ExtrairLogs|"), 0, OrvoSim.lastCall())
        compare(source.count, 300)
        for (var i = 0; i < 300; i += 37) {
            compare(source.get(i).details, "Linha de teste " + (i + 1) + " de 300")
            compare(source.get(i).serialnumber, "900004019")
        }
        compare(part("proxyModel").count, 300)
        compare(row(0).details, "Linha de teste 1 de 300")
        compare(row(299).details, "Linha de teste 300 de 300")
        verify(part("extractButton").enabled)
        compare(part("extractButton").progress, 1)
        compare(part("resultLabel").visible, true)
        verify(part("resultLabel").text.indexOf("Transferência completa") >= 0, part("resultLabel").text)

        // Once more: the button starts over and the table is filled anew, not added to.
        verify(OrvoSim.writeTextFile(faultFile, "log=20"))
        extract()
        compare(source.count, 20)
        compare(part("extractButton").progress, 1)
    }

    // Idle, the progress bar shows nothing; while the log comes it runs. A time-out says what to
    // check, beside the answer's own message.
    function test_progressAndTimeOut() {
        var bar = part("progressBar")
        compare(bar.opacity, 0)
        OrvoSim.setNextDelay("ExtrairLogs", 800)
        OrvoSim.setNextNull("ExtrairLogs")
        var spy = spyOn(part("logFiscalModule"), "received")
        hold(part("extractButton"))
        compare(bar.opacity, 1)
        spy.wait(20000)
        compare(bar.opacity, 0)
        var hint = part("hintLabel")
        compare(hint.visible, true)
        verify(hint.text.indexOf("O módulo não respondeu a tempo.") === 0, hint.text)

        OrvoSim.setNextAnswer("ExtrairLogs", "000001|15001|Código de ativação inválido||")
        extract()
        verify(hint.text.indexOf("O módulo recusou o código de ativação.") === 0, hint.text)
    }

    function test_entryTextKeepsItsBars() {
        var log = "20190102030405|MFE-AC|info|Monitor [tempo|01h00m00s]\n20190102030406|AC-MFE|erro|falha"
        OrvoSim.setNextAnswer("ExtrairLogs", "000001|15000|Transferência completa|||" + Qt.btoa(log))
        extract()
        compare(part("sourceModel").count, 2)
        compare(row(0).datetime, "02/01/2019 03:04:05")
        compare(row(0).details, "Monitor [tempo|01h00m00s]")
        compare(row(1).type, "erro")
    }

    // The module's log and message are its own text: a tag is shown as written, never obeyed.
    function test_logTextIsNeverReadAsMarkup() {
        var port = OrvoSim.listen()
        var image = "<img src=\"http://127.0.0.1:" + port + "/x.png\">"
        var log = "20190102030405|MFE-AC|info|" + image + "\n20190102030406|AC-MFE|erro|<font size=7>ATIVADO</font>"
        OrvoSim.setNextAnswer("ExtrairLogs", "000001|15000|" + image + "|||" + Qt.btoa(log))
        extract()
        compare(part("sourceModel").count, 2)
        compare(part("resultLabel").textFormat, Text.PlainText)
        verify(part("resultLabel").text.indexOf(image) >= 0)
        wait(500)
        compare(OrvoSim.connectionsSeen(), 0)
    }

    function test_refusedExtractionShowsTheMessage() {
        OrvoSim.setNextAnswer("ExtrairLogs", "000001|15001|Código de ativação inválido||")
        fill([{ "details": "de antes" }])
        extract()
        compare(part("sourceModel").count, 0)
        verify(part("resultLabel").text.indexOf("Código de ativação inválido") >= 0)
        verify(part("saveButton").enabled === false)
    }

    function test_keywordRule() {
        var proxy = part("proxyModel")
        type("abc")
        // An empty table is not narrowed.
        verify(proxy.filterString.indexOf("abc") < 0, proxy.filterString)
        type("")
        compare(proxy.filterString, "*")

        fill([{ "details": "xabcx" }, { "details": "xab" }, { "process": "ABC" }, { "details": "nada" }])
        type("abc")
        compare(proxy.filterString, "*abc*")
        compare(proxy.count, 2)
        // A shorter keyword the filter already holds leaves it as it is.
        type("ab")
        compare(proxy.filterString, "*abc*")
        compare(proxy.count, 2)
        type("")
        compare(proxy.filterString, "*")
        compare(proxy.count, 4)
    }

    function test_keywordsAreLookedForAsTyped_data() {
        return [
            { tag: "brackets and bar", keyword: "[tempo|01h", found: ["Monitor [tempo|01h00m00s]"] },
            { tag: "closing bracket", keyword: "00s]", found: ["Monitor [tempo|01h00m00s]"] },
            { tag: "question mark", keyword: "ok?", found: ["ok? sim"] },
            { tag: "bar", keyword: "|", found: ["Monitor [tempo|01h00m00s]", "a|b"] }
        ]
    }

    function test_keywordsAreLookedForAsTyped(data) {
        fill([{ "details": "Monitor [tempo|01h00m00s]" }, { "details": "ok? sim" }, { "details": "a|b" },
              { "details": "okay" }, { "details": "t" }])
        type(data.keyword)
        var proxy = part("proxyModel")
        var shown = []
        for (var i = 0; i < proxy.count; ++i)
            shown.push(proxy.get(i).details)
        compare(shown, data.found)
    }

    function test_savedFileFollowsTheShownRows() {
        // The folder is made when it is not there yet.
        var folder = OrvoSim.root + "/saved/logs"
        part("logController").saveFolder = folder
        fill([{ "serialnumber": "111", "datetime": "02/01/2019 03:04:05", "process": "SAT", "type": "INFO", "details": "a" },
              { "serialnumber": "222", "datetime": "01/02/2018 10:00:00", "process": "REDE", "type": "ERRO", "details": "b|c" },
              { "serialnumber": "333", "datetime": "31/12/2019 00:00:00", "process": "SAT", "type": "INFO", "details": "oculto" }])
        type("b|")
        // Sorted by date, as the table starts.
        hold(part("saveButton"))

        var file = folder + "/222.txt"
        verify(OrvoSim.fileExists(file))
        compare(OrvoSim.readTextFile(file), "222|01/02/2018 10:00:00|REDE|ERRO|b|c|\n")

        type("")
        var table = part("tableView")
        table.sortIndicatorColumn = 0
        table.sortIndicatorOrder = Qt.DescendingOrder
        hold(part("saveButton"))
        compare(OrvoSim.readTextFile(folder + "/333.txt"),
                "333|31/12/2019 00:00:00|SAT|INFO|oculto|\n" +
                "111|02/01/2019 03:04:05|SAT|INFO|a|\n" +
                "222|01/02/2018 10:00:00|REDE|ERRO|b|c|\n")
        var message = part("saveMessage")
        verify(message.visible)
        verify(message.text.indexOf("Log salvo em:") === 0, message.text)
        verify(message.text.indexOf(folder + "/333.txt") > 0, message.text)
        verify(!message.failed)

        // The folder chosen is the one a new page saves into.
        var again = createTemporaryObject(pageComponent, testCase)
        compare(findChild(again, "logController").saveFolder, folder)
    }

    function test_saveNeedsShownRows() {
        var save = part("saveButton")
        compare(save.enabled, false)
        fill([{ "serialnumber": "111", "details": "a" }])
        compare(save.enabled, true)
        type("nada disso")
        compare(save.enabled, false)
        part("clearButton").clicked()
        compare(part("sourceModel").count, 0)
        compare(save.enabled, false)
    }

    function test_unwritableFolderSaysSo() {
        // Nothing can be created there, not even by the administrator.
        part("logController").saveFolder = "/proc"
        fill([{ "serialnumber": "900004019", "details": "a" }])
        hold(part("saveButton"))
        var message = part("saveMessage")
        verify(message.visible)
        verify(message.failed)
        verify(message.text.indexOf("Log salvo") < 0, message.text)
        verify(message.text.indexOf("/proc/900004019.txt") > 0, message.text)
        verify(!OrvoSim.fileExists("/proc/900004019.txt"))
    }

    // What the table shows in a cell, read where the technician reads it: the cell's text item.
    function cellText(table, row, column) {
        var cells = table.contentItem.children
        var x = 0
        for (var c = 0; c < column; ++c)
            x += table.columnWidthProvider(c)
        for (var i = 0; i < cells.length; ++i) {
            var cell = cells[i]
            if (cell.visible && Math.abs(cell.y - row * 26) < 1 && Math.abs(cell.x - x) < 1)
                return cell.children[1].text
        }
        return undefined
    }

    function test_tableColumnsSortAndSelection() {
        fill([{ "serialnumber": "111", "datetime": "02/01/2019 03:04:05", "process": "SAT", "type": "INFO", "details": "primeira" },
              { "serialnumber": "222", "datetime": "01/02/2018 10:00:00", "process": "REDE", "type": "ERRO", "details": "segunda" },
              { "serialnumber": "333", "datetime": "31/12/2019 00:00:00", "process": "CSE", "type": "INFO", "details": "terceira" }])
        var table = part("tableView")
        var header = part("tableHeader")
        var columns = table.model
        compare(columns.columnCount(), 5)
        var titles = []
        for (var c = 0; c < 5; ++c)
            titles.push(columns.headerData(c, Qt.Horizontal))
        compare(titles, ["Data/Hora", "Número de série", "Processo", "Tipo", "Descrição"])
        waitForRendering(table)

        // Sorted by date, oldest first, and each column shows its role.
        compare(cellText(table, 0, 0), "01/02/2018 10:00:00")
        compare(cellText(table, 0, 1), "222")
        compare(cellText(table, 0, 2), "REDE")
        compare(cellText(table, 0, 3), "ERRO")
        compare(cellText(table, 0, 4), "segunda")
        compare(cellText(table, 2, 4), "terceira")

        // A click on a row selects it; the selection stays with its record through a sort.
        mouseClick(table, 300, 2 * 26 + 13)
        var controller = part("logController")
        compare(controller.selectedRow, 2)
        compare(row(2).details, "terceira")

        // A click on "Processo" sorts by it; a second click turns the order round.
        mouseClick(header, 190 + 170 + 40, header.height / 2)
        compare(table.sortIndicatorColumn, 2)
        compare(table.sortIndicatorOrder, Qt.AscendingOrder)
        waitForRendering(table)
        compare(cellText(table, 0, 2), "CSE")
        compare(controller.selectedRow, 0)
        mouseClick(header, 190 + 170 + 40, header.height / 2)
        compare(table.sortIndicatorOrder, Qt.DescendingOrder)
        waitForRendering(table)
        compare(cellText(table, 0, 2), "SAT")
        compare(cellText(table, 2, 4), "terceira")
        compare(controller.selectedRow, 2)
        compare(part("descending").checked, true)

        // The keys move the selection.
        table.forceActiveFocus()
        keyClick(Qt.Key_Up)
        compare(controller.selectedRow, 1)
        compare(row(1).details, "segunda")
    }

    function showEditor() {
        part("advancedBox").checked = true
        var list = part("listViewFilter")
        verify(list.visible)
        waitForRendering(page)
        return list
    }

    function test_advancedEditorKeepsOneToFourRows() {
        var list = showEditor()
        compare(list.count, 1)
        var add = part("addFilter")
        for (var i = 0; i < 5; ++i) {
            mouseClick(add)
            waitForRendering(list)
        }
        compare(list.count, 4)

        var remove = findChild(list.itemAtIndex(0), "removeFilter")
        mouseClick(remove)
        compare(list.count, 4)
        remove = findChild(list.itemAtIndex(2), "removeFilter")
        mouseClick(remove)
        compare(list.count, 3)
        waitForRendering(list)
        mouseClick(add)
        compare(list.count, 4)
    }

    function test_searchOfTheStoredLogReplacesTheRows() {
        var list = showEditor()
        fill([{ "details": "de antes" }])
        var value = findChild(list.itemAtIndex(0), "filterValue")
        value.text = "nada"
        mouseClick(part("searchInit"))
        tryCompare(part("sourceModel"), "count", 0)
    }
}
