import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import QtQuick.Layouts 1.12
import QtQuick.Window 2.12
import QtQuick.Controls 1.4 as Classic
import QtQuick.Controls.Styles 1.4 as ClassicStyles
import FontAwesome 1.0
import org.qtproject.example 1.0

Item {
    id: logViewContent
    width: parent ? parent.width : implicitWidth

    // The style objects of the classic table are no items and cannot read the Material colours
    // themselves.
    readonly property color background: Material.background
    readonly property color accent: Material.accent
    readonly property color primary: Material.primary
    // Columns are no items either and have no window of their own to ask.
    readonly property real windowWidth: Window.width

    ListModel {
        id: filterModel
    }

    // The rows as they came (module log lines, or a search of the stored log).
    LogTableModel {
        id: sourceModel
        objectName: "sourceModel"
    }

    SortFilterProxyModel {
        id: proxyModel
        objectName: "proxyModel"
        source: sourceModel.count > 0 ? sourceModel : null
        sortRole: {
            if (sourceModel.count === 0)
                return ""
            var column = tableView.getColumn(tableView.sortIndicatorColumn)
            return column ? column.role : ""
        }
        // The header's arrow and the two radio buttons say the same order.
        sortOrder: tableView.sortIndicatorOrder
        filterSyntax: SortFilterProxyModel.Wildcard
        filterCaseSensitivity: Qt.CaseInsensitive
        sortCaseSensitivity: Qt.CaseInsensitive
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

        Classic.TableView {
            id: tableView
            objectName: "tableView"
            frameVisible: false
            sortIndicatorVisible: true
            Layout.margins: 20
            Layout.preferredWidth: Window.width * 0.97
            Layout.preferredHeight: Window.height * 0.5
            model: proxyModel

            Classic.TableViewColumn {
                id: dateTimeColumn
                title: qsTr("Data/Hora")
                role: "datetime"
                width: 190
            }
            Classic.TableViewColumn {
                id: serialNumberColumn
                title: qsTr("Número de série")
                role: "serialnumber"
                width: 170
            }
            Classic.TableViewColumn {
                id: processColumn
                title: qsTr("Processo")
                role: "process"
                width: 130
            }
            Classic.TableViewColumn {
                id: typeColumn
                title: qsTr("Tipo")
                role: "type"
                width: 90
            }
            Classic.TableViewColumn {
                id: descriotionColumn
                title: qsTr("Descrição")
                role: "details"
                width: logViewContent.windowWidth
            }

            style: ClassicStyles.TableViewStyle {
                textColor: "white"
                backgroundColor: logViewContent.background
                alternateBackgroundColor: logViewContent.background

                rowDelegate: Rectangle {
                    color: styleData.selected ? logViewContent.accent : "transparent"
                    opacity: 0.5
                    height: 26
                }

                handle: Item {
                    implicitWidth: 24
                    implicitHeight: 26
                    Rectangle {
                        color: logViewContent.accent
                        anchors.fill: parent
                        anchors.leftMargin: 4
                        anchors.rightMargin: 4
                        anchors.topMargin: 6
                        anchors.bottomMargin: 6
                    }
                }

                scrollBarBackground: Rectangle {
                    implicitWidth: 20
                    implicitHeight: 26
                    color: logViewContent.primary
                    opacity: 0.1
                }

                incrementControl: Rectangle {
                    implicitWidth: 20
                    implicitHeight: 26
                    color: logViewContent.primary
                }

                decrementControl: Rectangle {
                    implicitWidth: 20
                    implicitHeight: 26
                    color: logViewContent.primary
                }

                headerDelegate: Rectangle {
                    height: headerLabel.implicitHeight * 2
                    color: logViewContent.accent

                    Text {
                        id: headerLabel
                        text: styleData.value
                        color: "white"
                        font.bold: true
                        font.pixelSize: 14
                        elide: Text.ElideRight
                        anchors.left: parent.left
                        anchors.leftMargin: 12
                        anchors.right: sortArrow.left
                        anchors.verticalCenter: parent.verticalCenter
                    }

                    // The column the rows are sorted by, and which way.
                    Text {
                        id: sortArrow
                        text: styleData.column === tableView.sortIndicatorColumn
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
                }

                itemDelegate: Item {
                    Text {
                        anchors.fill: parent
                        anchors.leftMargin: 20
                        verticalAlignment: Text.AlignVCenter
                        text: styleData.value !== undefined ? styleData.value : ""
                        color: "white"
                        font.pixelSize: 14
                        elide: styleData.elideMode
                        horizontalAlignment: styleData.textAlignment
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
                Layout.preferredWidth: 150
                model: [qsTr("datetime"), qsTr("process"), qsTr("type"), qsTr("serialnumber")]
                onCurrentTextChanged: extractLog.setColumnName(index, currentText)
                Component.onCompleted: {
                    console.log("new Item", currentText)
                    extractLog.setColumnName(index, currentText)
                }
            }

            ComboBox {
                objectName: "filterSymbol"
                model: ["=", "<>", "<", "<=", ">", ">="]
                onCurrentTextChanged: extractLog.setSymbol(index, currentText)
                Component.onCompleted: extractLog.setSymbol(index, currentText)
            }

            TextField {
                id: filterValue
                objectName: "filterValue"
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
                onClicked: {
                    console.log(index)
                    if (index === 0)
                        return
                    extractLog.removeFilter(index)
                    filterModel.remove(index)
                }
            }
        }
    }
}
