import QtQml 2.12
import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import QtQuick.Layouts 1.12
import Orvo.NetworkForm 1.0

// The module's three network interfaces: each switched on or off, ordered by priority and filled
// in on its own page. Everything edits g_network; only the dialog's Save stores it.
Pane {
    id: page
    objectName: "networkConfigPage"
    padding: 4

    LoggingCategory {
        id: uiLog
        name: "orvo.ui"
        defaultLogLevel: LoggingCategory.Info
    }

    readonly property bool wifiShown: NetworkForm.wifiAvailable(g_settings.ufCode, g_settings.manufactorer)
    readonly property bool gprsShown: NetworkForm.gprsAvailable(g_settings.ufCode)
    readonly property color warning: Material.color(Material.Red)

    // What keeps the configuration from being sent as it stands, by interface; empty when nothing.
    readonly property string problem: {
        var list = []
        function add(shown, checked, name, problems) {
            if (!shown || !checked)
                return
            for (var i = 0; i < problems.length; ++i)
                list.push(name + " - " + problems[i])
        }
        add(true, chkLan.checked, "Cabo", lanpage.problems)
        add(wifiShown, chkWifi.checked, "Wi-Fi", wifipage.problems)
        add(gprsShown, chkGprs.checked, "GPRS1", gprspage.problems)
        return list.join("\n")
    }

    // The Save button of the dialog around the page, when there is one: it waits while something
    // on the page cannot be sent.
    property Item saveButton: null

    function findSaveButton() {
        for (var item = page.parent; item; item = item.parent) {
            var box = item.footer
            if (box && typeof box.standardButton === "function")
                return box.standardButton(DialogButtonBox.Save)
        }
        return null
    }

    Binding {
        target: page.saveButton
        property: "enabled"
        value: page.problem === ""
        when: page.saveButton !== null
    }

    function priorityIndex(priority) {
        return priority >= 1 && priority <= 3 ? priority - 1 : -1
    }

    // The chosen combo first, then the other two in their fixed order.
    function definePriority(name) {
        var combos = { cmb1: cmb1, cmb2: cmb2, cmb3: cmb3 }
        var order = { cmb1: ["cmb1", "cmb2", "cmb3"], cmb2: ["cmb2", "cmb1", "cmb3"], cmb3: ["cmb3", "cmb1", "cmb2"] }[name]
        var result = NetworkForm.definePriority(combos[order[0]].currentIndex, combos[order[1]].currentIndex,
                                                combos[order[2]].currentIndex)
        var index = {}
        for (var i = 0; i < 3; ++i)
            index[order[i]] = result[i]
        console.debug(uiLog, name, combos[name].currentText)
        g_network.lanConfig.priority = index.cmb1 + 1
        g_network.wifiConfig.priority = index.cmb2 + 1
        g_network.gprsConfig.priority = index.cmb3 + 1
    }

    // Edits left behind by Cancel must not stay in force until the next opening: the functions
    // page sends what g_network holds. Save has stored them by the time this runs.
    onVisibleChanged: {
        if (!visible)
            Qt.callLater(g_network.readData)
    }

    Component.onCompleted: {
        g_network.readData()
        wifipage.settleType()
        saveButton = findSaveButton()
        console.debug(uiLog, "g_network.lanConfig.priority", g_network.lanConfig.priority)
    }

    // An interface's tab: its switch and its priority. The tabs sit in a row of their own rather
    // than a TabBar, which keeps the room of a hidden tab and misplaces the others.
    component InterfaceTab: TabButton {
        id: tab
        property alias check: check
        property alias combo: combo
        property QtObject config
        property string name
        property string comboName
        property int index
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        // The header's dialog is narrow: the priority box needs the tab's whole width.
        leftPadding: 2
        rightPadding: 2
        checked: tabBar.currentIndex === index
        Accessible.name: text
        // Anywhere on the tab shows its page; only the box itself switches the interface.
        onClicked: show()
        function show() {
            tabBar.currentIndex = index
        }
        contentItem: ColumnLayout {
            spacing: 2
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 0
                CheckBox {
                    id: check
                    objectName: "chk" + tab.name
                    checked: tab.config.enable
                    Accessible.name: tab.text
                    onToggled: {
                        tab.config.enable = checked
                        tab.show()
                    }
                    onActiveFocusChanged: {
                        if (activeFocus)
                            tab.show()
                    }
                }
                Label {
                    objectName: "title" + tab.name
                    text: tab.text
                }
            }
            ComboBox {
                id: combo
                objectName: tab.comboName
                Layout.alignment: Qt.AlignHCenter
                Layout.fillWidth: true
                Layout.maximumWidth: 200
                enabled: check.checked
                leftPadding: 8
                model: ["1", "2", "3"]
                currentIndex: page.priorityIndex(tab.config.priority)
                displayText: qsTr("Prioridade: ") + currentText
                Accessible.name: qsTr("Prioridade de ") + tab.text
                onPressedChanged: {
                    if (pressed)
                        tab.show()
                }
                onActiveFocusChanged: {
                    if (activeFocus)
                        tab.show()
                }
                onActivated: page.definePriority(objectName)
            }
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 2
            color: tab.Material.accentColor
            visible: tab.checked
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 4

        RowLayout {
            id: tabBar
            objectName: "tabBar"
            property int currentIndex: 0
            Layout.fillWidth: true
            spacing: 0

            InterfaceTab {
                id: tabLan
                objectName: "tabLan"
                index: 0
                name: "Lan"
                text: "Cabo"
                config: g_network.lanConfig
                comboName: "cmb1"
            }
            InterfaceTab {
                id: tabWifi
                objectName: "tabWifi"
                index: 1
                name: "Wifi"
                text: "Wi-Fi"
                visible: page.wifiShown
                config: g_network.wifiConfig
                comboName: "cmb2"
            }
            InterfaceTab {
                id: tabGprs
                objectName: "tabGprs"
                index: 2
                name: "Gprs"
                text: "GPRS1"
                visible: page.gprsShown
                config: g_network.gprsConfig
                comboName: "cmb3"
            }
        }

        StackLayout {
            id: swipeView
            objectName: "swipeView"
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: tabBar.currentIndex

            ScrollView {
                clip: true
                contentWidth: availableWidth
                rightPadding: ScrollBar.vertical.visible ? ScrollBar.vertical.width : 0
                LanPage {
                    id: lanpage
                    objectName: "lanpage"
                    width: parent.width
                    enabled: chkLan.checked
                    config: g_network.lanConfig
                }
            }
            ScrollView {
                clip: true
                contentWidth: availableWidth
                rightPadding: ScrollBar.vertical.visible ? ScrollBar.vertical.width : 0
                WifiPage {
                    id: wifipage
                    objectName: "wifipage"
                    width: parent.width
                    enabled: chkWifi.checked
                }
            }
            ScrollView {
                clip: true
                contentWidth: availableWidth
                rightPadding: ScrollBar.vertical.visible ? ScrollBar.vertical.width : 0
                GprsPage {
                    id: gprspage
                    objectName: "gprspage"
                    width: parent.width
                    enabled: chkGprs.checked
                }
            }
        }

        Label {
            objectName: "problem"
            Layout.fillWidth: true
            visible: page.problem !== ""
            text: page.problem
            color: page.warning
            wrapMode: Text.Wrap
        }
    }

    // Short names the rest of the page uses, as the tabs hold them.
    property alias chkLan: tabLan.check
    property alias chkWifi: tabWifi.check
    property alias chkGprs: tabGprs.check
    property alias cmb1: tabLan.combo
    property alias cmb2: tabWifi.combo
    property alias cmb3: tabGprs.combo
}
