import QtQml 2.12
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.12
import QtQuick.Layouts 1.12
import QtQuick.Window 2.12
import FontAwesome 1.0

Item {
    id: logViewContent
    width: parent ? parent.width : implicitWidth

    LoggingCategory {
        id: uiLog
        name: "orvo.ui"
        defaultLogLevel: LoggingCategory.Info
    }

    readonly property color background: Material.background
    readonly property color accent: Material.accent
    readonly property color primary: Material.primary
    readonly property real windowWidth: Window.width

    // The rows as they came (module log lines, or a search of the stored log), and the table's
    // sorted and narrowed view of them: both made and fed by the page's controller.
    readonly property var sourceModel: logController.sourceModel
    readonly property var proxyModel: logController.proxyModel

    ListModel {
        id: filterModel
    }

    // The header's arrow and the two radio buttons say the same order.
    Binding {
        target: logController
        property: "sortColumn"
        value: tableView.sortIndicatorColumn
    }
    Binding {
        target: logController
        property: "sortOrder"
        value: tableView.sortIndicatorOrder
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 1

        ListView {
            id: listViewFilter
            objectName: "listViewFilter"
            interactive: false
            Layout.fillWidth: true
            Layout.preferredHeight: 42 * filterModel.count + 200
            // Every filter row stays reachable; the table gives way.
            Layout.minimumHeight: Layout.preferredHeight
            visible: logViewPage.header.checkBox.checked
            model: filterModel
            delegate: compFilter

            footer: Column {
                width: listViewFilter.width
                spacing: 4

                Rectangle {
                    x: 20
                    width: parent.width - 20
                    height: 1
                    color: "silver"
                }

                RowLayout {
                    spacing: 10

                    ToolButton {
                        id: filter
                        objectName: "addFilter"
                        font.family: FontAwesome.fontFamilySolid
                        text: FontAwesome.filter + " " + qsTr("Adicionar filtro")
                        onClicked: {
                            if (filterModel.count >= 4)
                                return
                            extractLog.addFilter()
                            filterModel.append({ "row": filterModel.count })
                        }
                    }

                    RadioButton {
                        objectName: "ascending"
                        text: "Crescente"
                        checked: tableView.sortIndicatorOrder === Qt.AscendingOrder
                        Layout.leftMargin: 20
                        onClicked: tableView.sortIndicatorOrder = Qt.AscendingOrder
                    }

                    RadioButton {
                        objectName: "descending"
                        text: "Decrescente"
                        checked: tableView.sortIndicatorOrder === Qt.DescendingOrder
                        onClicked: tableView.sortIndicatorOrder = Qt.DescendingOrder
                    }

                    Button {
                        id: searchInit
                        objectName: "searchInit"
                        flat: true
                        font.family: FontAwesome.fontFamilySolid
                        text: FontAwesome.search + "  " + qsTr("Iniciar Pesquisa")
                        onClicked: {
                            progressBar.runnig()
                            extractLog.consult()
                        }
                    }
                }
            }

            // There is always a row 0.
            Component.onCompleted: {
                extractLog.addFilter()
                filterModel.append({ "row": 0 })
            }
        }

        Pane {
            Layout.fillWidth: true
            Layout.fillHeight: true
        }

        LogViewFilter {
            id: logView
            Layout.fillWidth: true
        }

        ProgressBar {
            id: progressBar
            objectName: "progressBar"
            Layout.alignment: Qt.AlignHCenter
            indeterminate: false
            // Idle, an empty bar is only a dark line that explains nothing; its room is kept so
            // the table does not jump when work starts.
            opacity: indeterminate ? 1 : 0

            function runnig() {
                indeterminate = true
            }

            function stop() {
                indeterminate = false
            }
        }

        // The table: a header of column titles that sorts on a click, and the rows under it.
        ColumnLayout {
            id: tableFrame
            spacing: 0
            Layout.margins: 20
            Layout.preferredWidth: Window.width * 0.97
            Layout.preferredHeight: Window.height * 0.5

            HorizontalHeaderView {
                id: tableHeader
                objectName: "tableHeader"
                syncView: tableView
                clip: true
                Layout.fillWidth: true
                // Two lines of the title's font. Said here rather than left to the row: Qt 6 lays
                // the header out before its row exists and would leave it with no height at all.
                Layout.preferredHeight: 2 * Math.ceil(headerFont.height)

                FontMetrics {
                    id: headerFont
                    font.bold: true
                    font.pixelSize: 14
                }

                delegate: Rectangle {
                    id: headerCell
                    objectName: "header_" + column
                    implicitWidth: headerLabel.implicitWidth + 24
                    implicitHeight: tableHeader.height
                    color: logViewContent.accent

                    Accessible.role: Accessible.ColumnHeader
                    Accessible.name: display

                    Text {
                        id: headerLabel
                        text: display
                        color: "white"
                        font: headerFont.font
                        elide: Text.ElideRight
                        anchors.left: parent.left
                        anchors.leftMargin: 12
                        anchors.right: sortArrow.left
                        anchors.verticalCenter: parent.verticalCenter
                    }

                    // The column the rows are sorted by, and which way.
                    Text {
                        id: sortArrow
                        objectName: "sortArrow"
                        text: column === tableView.sortIndicatorColumn
                              ? (tableView.sortIndicatorOrder === Qt.AscendingOrder ? "\u25B2" : "\u25BC") : ""
                        color: "white"
                        font.pixelSize: 10
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                    }

                    Rectangle {
                        width: 1
                        height: parent.height
                        anchors.right: parent.right
                        color: logViewContent.background
                    }

                    TapHandler {
                        onTapped: tableView.sortBy(column)
                    }
                }
            }

            TableView {
                id: tableView
                objectName: "tableView"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                focus: true
                boundsBehavior: Flickable.StopAtBounds
                model: logController.tableModel

                // As the classic table had them: the column under the arrow and its order.
                property int sortIndicatorColumn: 0
                property int sortIndicatorOrder: Qt.AscendingOrder
                readonly property var fixedWidths: [190, 170, 130, 90]

                Accessible.role: Accessible.Table
                Accessible.name: qsTr("Linhas do log do módulo")

                // A new column sorts by it; the same column turns the order round.
                function sortBy(column) {
                    if (column === sortIndicatorColumn)
                        sortIndicatorOrder = sortIndicatorOrder === Qt.AscendingOrder ? Qt.DescendingOrder
                                                                                        : Qt.AscendingOrder
                    else
                        sortIndicatorColumn = column
                }

                // The columns keep their widths; the description is as wide as the window.
                function resizeColumnsToContents() {
                    forceLayout()
                }

                function select(row) {
                    if (row < 0 || row >= rows)
                        return
                    logController.selectedRow = row
                    // Keeps the selected row in sight.
                    var top = row * 26
                    if (top < contentY)
                        contentY = top
                    else if (top + 26 > contentY + height)
                        contentY = top + 26 - height
                }

                columnWidthProvider: function (column) {
                    return column < fixedWidths.length ? fixedWidths[column] : logViewContent.windowWidth
                }
                rowHeightProvider: function (row) {
                    return 26
                }
                onWidthChanged: forceLayout()

                Keys.onUpPressed: select(Math.max(0, logController.selectedRow - 1))
                Keys.onDownPressed: select(Math.min(rows - 1, logController.selectedRow + 1))

                ScrollBar.vertical: ScrollBar {
                    id: verticalBar
                    policy: ScrollBar.AsNeeded
                    contentItem: Item {
                        implicitWidth: 24
                        implicitHeight: 26
                        Rectangle {
                            anchors.fill: parent
                            anchors.leftMargin: 4
                            anchors.rightMargin: 4
                            anchors.topMargin: 6
                            anchors.bottomMargin: 6
                            color: logViewContent.accent
                            opacity: verticalBar.active ? 1 : 0.6
                        }
                    }
                    background: Rectangle {
                        implicitWidth: 20
                        color: logViewContent.primary
                        opacity: 0.1
                    }
                }
                ScrollBar.horizontal: ScrollBar {
                    id: horizontalBar
                    policy: ScrollBar.AsNeeded
                    contentItem: Item {
                        implicitWidth: 26
                        implicitHeight: 24
                        Rectangle {
                            anchors.fill: parent
                            anchors.leftMargin: 6
                            anchors.rightMargin: 6
                            anchors.topMargin: 4
                            anchors.bottomMargin: 4
                            color: logViewContent.accent
                            opacity: horizontalBar.active ? 1 : 0.6
                        }
                    }
                    background: Rectangle {
                        implicitHeight: 20
                        color: logViewContent.primary
                        opacity: 0.1
                    }
                }

                delegate: Item {
                    implicitHeight: 26

                    // Selected rows tinted, the others clear.
                    Rectangle {
                        anchors.fill: parent
                        color: row === logController.selectedRow ? logViewContent.accent : "transparent"
                        opacity: 0.5
                    }

                    Text {
                        anchors.fill: parent
                        anchors.leftMargin: 20
                        verticalAlignment: Text.AlignVCenter
                        text: display !== undefined ? display : ""
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 14
                        elide: Text.ElideRight
                    }

                    TapHandler {
                        onTapped: {
                            tableView.forceActiveFocus()
                            logController.selectedRow = row
                        }
                    }
                }
            }
        }
    }

    Component {
        id: compFilter

        RowLayout {
            spacing: 20

            Label {
                id: titleLabel
                text: index === 0 ? "Filtro" : "And  "
                font.pixelSize: 20
                Layout.leftMargin: 20
            }

            ComboBox {
                objectName: "filterColumn"
                Accessible.name: "Coluna do filtro"
                Layout.preferredWidth: 150
                model: [qsTr("datetime"), qsTr("process"), qsTr("type"), qsTr("serialnumber")]
                onCurrentTextChanged: extractLog.setColumnName(index, currentText)
                Component.onCompleted: {
                    console.debug(uiLog, "new Item", currentText)
                    extractLog.setColumnName(index, currentText)
                }
            }

            ComboBox {
                objectName: "filterSymbol"
                Accessible.name: "Comparação do filtro"
                model: ["=", "<>", "<", "<=", ">", ">="]
                onCurrentTextChanged: extractLog.setSymbol(index, currentText)
                Component.onCompleted: extractLog.setSymbol(index, currentText)
            }

            TextField {
                id: filterValue
                objectName: "filterValue"
                Accessible.name: "Valor do filtro"
                placeholderText: "Entre o valor"
                Layout.preferredWidth: 200
                inputMethodHints: Qt.ImhNoPredictiveText
                onTextChanged: extractLog.setValue(index, text)
            }

            ToolButton {
                objectName: "removeFilter"
                flat: true
                font.family: FontAwesome.fontFamilySolid
                font.pixelSize: 26
                text: FontAwesome.timesCircle
                Accessible.name: qsTr("Remover filtro")
                onClicked: {
                    console.debug(uiLog, index)
                    if (index === 0)
                        return
                    extractLog.removeFilter(index)
                    filterModel.remove(index)
                }
            }
        }
    }
}
