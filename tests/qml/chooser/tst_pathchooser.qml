import QtQuick 2.12
import QtQuick.Controls 2.12
import QtTest 1.2
import "qrc:/pages"
import "../support"

// The program's own file and folder chooser, driven by keyboard and mouse in a folder of the
// sandbox: what it lists, where Enter and Backspace go, and what it hands back.
PageTestCase {
    id: testCase
    name: "PathChooser"

    readonly property string base: OrvoSim.root + "/escolha"

    Component {
        id: chooserComponent
        PathChooser {
            parent: testCase
        }
    }

    SignalSpy {
        id: chosenSpy
        signalName: "chosen"
    }

    function initTestCase() {
        verify(OrvoSim.makePath(base + "/drivers/antigos"))
        verify(OrvoSim.makePath(base + "/logs"))
        verify(OrvoSim.writeTextFile(base + "/drivers/libsat.so", "x"))
        verify(OrvoSim.writeTextFile(base + "/drivers/leia-me.txt", "x"))
        verify(OrvoSim.writeTextFile(base + "/notas.txt", "x"))
    }

    function openChooser(properties) {
        var chooser = createTemporaryObject(chooserComponent, testCase, properties)
        verify(chooser)
        chosenSpy.target = chooser
        chosenSpy.clear()
        chooser.open()
        tryCompare(chooser, "opened", true)
        return chooser
    }

    function names(chooser) {
        var list = find(chooser.contentItem, "entries")
        tryVerify(function() { return list.count > 0 }, 5000)
        var shown = []
        for (var i = 0; i < list.count; ++i)
            shown.push(list.model.get(i, "fileName"))
        return shown
    }

    function localPath(url) {
        return decodeURIComponent(String(url).replace(/^file:\/\//, ""))
    }

    function test_fileChosenByKeyboard() {
        var chooser = openChooser({ currentFolder: "file://" + base,
                                    nameFilters: ["Biblioteca do driver (*.so *.dll)", "Todos os arquivos (*)"] })
        // Folders first; only the files the filter names.
        compare(names(chooser), ["drivers", "logs"])
        compare(find(chooser.contentItem, "shownPath").text, base)
        var list = find(chooser.contentItem, "entries")
        verify(list.activeFocus)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Return)
        tryCompare(chooser, "shownPath", base + "/drivers")
        // The folder is read away from the window.
        tryVerify(function() { return names(chooser).join() === "antigos,libsat.so" }, 5000, names(chooser).join())
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Return)
        compare(chosenSpy.count, 1)
        compare(localPath(chosenSpy.signalArguments[0][0]), base + "/drivers/libsat.so")
        tryCompare(chooser, "visible", false)
    }

    function test_backspaceGoesUpAndEscGivesUp() {
        var chooser = openChooser({ currentFolder: "file://" + base + "/drivers" })
        compare(names(chooser).length, 3)
        keyClick(Qt.Key_Backspace)
        tryCompare(chooser, "shownPath", base)
        tryVerify(function() { return names(chooser).join() === "drivers,logs,notas.txt" }, 5000, names(chooser).join())
        keyClick(Qt.Key_Escape)
        tryCompare(chooser, "visible", false)
        compare(chosenSpy.count, 0)
    }

    function test_folderChosen() {
        var chooser = openChooser({ currentFolder: "file://" + base, selectFolder: true })
        // Folders only.
        compare(names(chooser), ["drivers", "logs"])
        var choose = find(chooser.footer, "chooseButton")
        compare(choose.text, "Escolher pasta")
        compare(find(chooser.footer, "cancelButton").text, "Cancelar")
        // With nothing highlighted, the folder shown is the one chosen.
        click(choose)
        compare(localPath(chosenSpy.signalArguments[0][0]), base)

        chooser = openChooser({ currentFolder: "file://" + base, selectFolder: true })
        names(chooser)
        var list = find(chooser.contentItem, "entries")
        mouseClick(list.itemAtIndex(1))
        click(find(chooser.footer, "chooseButton"))
        compare(localPath(chosenSpy.signalArguments[0][0]), base + "/logs")
    }

    function test_noFileHighlightedNothingToOpen() {
        var chooser = openChooser({ currentFolder: "file://" + base })
        names(chooser)
        compare(find(chooser.footer, "chooseButton").enabled, false)
        var list = find(chooser.contentItem, "entries")
        list.currentIndex = 2
        compare(list.model.get(2, "fileName"), "notas.txt")
        compare(find(chooser.footer, "chooseButton").enabled, true)
    }
}
