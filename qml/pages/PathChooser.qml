import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import QtQuick.Layouts 1.12
import Qt.labs.folderlistmodel 2.12
import Qt.labs.platform 1.1 as Platform
import FontAwesome 1.0

// Chooses a file or a folder in the program's own look and words, by mouse or keyboard: Enter
// opens the highlighted folder (or takes the highlighted file), Backspace goes one folder up,
// Esc gives up. `chosen(url)` carries the choice.
Dialog {
    id: chooser
    objectName: "pathChooser"

    // Folders only, the chosen one being the highlighted folder or else the one shown.
    property bool selectFolder: false
    // As the platform dialogs take them: "Biblioteca do driver (*.so *.dll)".
    property var nameFilters: []
    // The folder shown; the chooser opens there.
    property url currentFolder: home
    // What was chosen last.
    property url chosenUrl: ""
    readonly property url home: Platform.StandardPaths.writableLocation(Platform.StandardPaths.HomeLocation)
    // An empty folder is the home folder.
    readonly property url shownFolder: String(currentFolder) === "" ? home : currentFolder
    readonly property string shownPath: decodeURIComponent(String(shownFolder).replace(/^file:\/\//, ""))

    signal chosen(url url)

    parent: Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    width: Math.round(Math.min(parent.width * 0.9, 760))
    height: Math.round(parent.height * 0.8)
    x: Math.round((parent.width - width) / 2)
    y: Math.round((parent.height - height) / 2)

    function patterns(filter) {
        var inside = /\(([^)]*)\)/.exec(filter)
        return (inside ? inside[1] : filter).split(" ").filter(function (p) { return p !== "" })
    }

    function openFolder(url) {
        currentFolder = url
        list.currentIndex = -1
    }

    function up() {
        if (String(folders.parentFolder) !== "")
            openFolder(folders.parentFolder)
    }

    // Enter or a double click on an entry.
    function openEntry(index) {
        if (index < 0)
            return
        if (folders.get(index, "fileIsDir"))
            openFolder(folders.get(index, "fileURL"))
        else
            accept()
    }

    function choice() {
        var index = list.currentIndex
        if (selectFolder)
            return index >= 0 && folders.get(index, "fileIsDir") ? folders.get(index, "fileURL") : shownFolder
        return index >= 0 && !folders.get(index, "fileIsDir") ? folders.get(index, "fileURL") : ""
    }

    onOpened: list.forceActiveFocus()
    onAccepted: {
        chosenUrl = choice()
        if (String(chosenUrl) !== "")
            chosen(chosenUrl)
    }

    FolderListModel {
        id: folders
        folder: chooser.shownFolder
        showDirsFirst: true
        showDotAndDotDot: false
        showHidden: false
        showFiles: !chooser.selectFolder
        caseSensitive: false
        nameFilters: chooser.nameFilters.length > 0 && !chooser.selectFolder
                     ? chooser.patterns(chooser.nameFilters[filterBox.currentIndex >= 0 ? filterBox.currentIndex : 0])
                     : []
    }

    footer: DialogButtonBox {
        Button {
            objectName: "chooseButton"
            text: chooser.selectFolder ? "Escolher pasta" : "Abrir"
            flat: true
            enabled: String(chooser.choice()) !== ""
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
        Button {
            objectName: "cancelButton"
            text: "Cancelar"
            flat: true
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            Button {
                objectName: "upButton"
                flat: true
                font.family: FontAwesome.fontFamilySolid
                text: FontAwesome.levelUpAlt + "  Acima"
                Accessible.name: "Pasta acima"
                enabled: String(folders.parentFolder) !== ""
                onClicked: chooser.up()
            }
            Button {
                objectName: "homeButton"
                flat: true
                font.family: FontAwesome.fontFamilySolid
                text: FontAwesome.home + "  Pasta pessoal"
                Accessible.name: "Pasta pessoal"
                onClicked: chooser.openFolder(chooser.home)
            }
            Label {
                objectName: "shownPath"
                Layout.fillWidth: true
                text: chooser.shownPath
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                font.bold: true
            }
        }

        Frame {
            Layout.fillWidth: true
            Layout.fillHeight: true
            padding: 0

            ListView {
                id: list
                objectName: "entries"
                anchors.fill: parent
                clip: true
                model: folders
                currentIndex: -1
                keyNavigationEnabled: true
                highlightMoveDuration: 0
                Accessible.name: chooser.selectFolder ? "Pastas" : "Pastas e arquivos"
                Accessible.role: Accessible.List
                ScrollBar.vertical: ScrollBar {}
                Keys.onReturnPressed: chooser.openEntry(currentIndex)
                Keys.onEnterPressed: chooser.openEntry(currentIndex)
                Keys.onPressed: function (event) {
                    if (event.key === Qt.Key_Backspace) {
                        event.accepted = true
                        chooser.up()
                    } else if (currentIndex < 0 && count > 0
                               && (event.key === Qt.Key_Down || event.key === Qt.Key_Up)) {
                        event.accepted = true
                        currentIndex = 0
                    }
                }

                delegate: ItemDelegate {
                    width: list.width
                    highlighted: ListView.isCurrentItem
                    text: fileName
                    Accessible.name: (fileIsDir ? "Pasta " : "Arquivo ") + fileName
                    contentItem: RowLayout {
                        spacing: 10
                        Label {
                            font.family: FontAwesome.fontFamilySolid
                            text: fileIsDir ? FontAwesome.folder : FontAwesome.file
                            color: fileIsDir ? Material.accent : Material.foreground
                        }
                        Label {
                            Layout.fillWidth: true
                            text: fileName
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                        }
                    }
                    onClicked: list.currentIndex = index
                    onDoubleClicked: chooser.openEntry(index)
                }

                Label {
                    anchors.centerIn: parent
                    visible: list.count === 0 && folders.status === FolderListModel.Ready
                    text: chooser.selectFolder ? "Nenhuma pasta aqui." : "Nenhuma pasta ou arquivo aqui."
                    color: Material.hintTextColor
                }
            }
        }

        ComboBox {
            id: filterBox
            objectName: "filterBox"
            Layout.fillWidth: true
            visible: !chooser.selectFolder && chooser.nameFilters.length > 1
            model: chooser.nameFilters
            displayText: "Tipo: " + currentText
            Accessible.name: "Tipo de arquivo"
        }
    }
}
