import QtQml 2.12
import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import QtQuick.Layouts 1.12
import FontAwesome 1.0
import NtpTest 1.0
import ServerTest 1.0
import Orvo.Ui 1.0

Pane {
    id: toolbar
    height: 100
    width: parent ? parent.width : implicitWidth

    property alias g_ufName: header.ufBadge
    property string g_clock: "? ?"
    property alias consultModule: timerConsultModule
    readonly property alias consulting: header.consulting

    LoggingCategory {
        id: uiLog
        name: "orvo.ui"
        defaultLogLevel: LoggingCategory.Info
    }
    // Whether the module has answered a check yet: until then its state is not shown.
    readonly property alias answered: header.answered
    // Why the circles show "?", for their tool tips.
    readonly property alias unknownState: header.unknownState

    // Every module check's answer, for the tray to show.
    signal notification(string title, string message)

    readonly property color light: Material.color(Material.Grey, Material.Shade50)
    // The Material palette has no accent shades for Grey (A700 comes back black, invisible on the
    // dark background); shade 700 is the grey that was meant.
    readonly property color dark: Material.color(Material.Grey, Material.Shade700)
    readonly property color green: Material.color(Material.Green, Material.Shade50)

    HeaderBarController {
        id: header
        objectName: "headerBarController"
        settings: g_settings
        onNotification: function (title, message) {
            toolbar.notification(title, message)
        }
    }

    Timer {
        id: timerConsultModule
        objectName: "timerConsultModule"
        interval: 1000
        repeat: false
        running: false
        onTriggered: header.consult()
    }

    NtpTest {
        id: ntpTest
        objectName: "ntpTest"
        onOriginTimeChanged: {
            toolbar.g_clock = originTime
            ntpService.color = toolbar.green
        }
        onTimeout: ntpService.color = toolbar.dark
    }

    ServerTest {
        id: serverTest
        objectName: "serverTest"
        onAvailableChanged: sefazService.color = available ? toolbar.light : toolbar.dark
    }

    // A status button: a glyph with a small circle that names the federal state, then its
    // caption. The three sit side by side, so the circle never hides the glyph or the caption.
    component StatusButton: ToolButton {
        id: statusButton
        property color color: toolbar.dark
        property string glyph
        property string caption
        property string tip
        font.family: FontAwesome.fontFamilySolid
        font.pixelSize: 26
        text: caption.length > 0 ? glyph + " " + caption : glyph
        Material.foreground: color
        focusPolicy: Qt.StrongFocus
        ToolTip.visible: hovered || visualFocus
        ToolTip.timeout: 5000
        ToolTip.text: toolbar.unknownState === "" ? tip : tip + "\n" + toolbar.unknownState
        Accessible.name: caption.length > 0 ? tip + " " + caption : tip
        contentItem: Row {
            spacing: 4
            Label {
                objectName: "glyph"
                anchors.verticalCenter: parent.verticalCenter
                font: statusButton.font
                color: statusButton.color
                text: statusButton.glyph
            }
            Rectangle {
                objectName: "badge"
                width: 22
                height: 22
                radius: width / 2
                anchors.bottom: parent.bottom
                color: Material.primary
                border.color: "white"
                border.width: 2
                Label {
                    objectName: "badgeText"
                    anchors.centerIn: parent
                    text: toolbar.g_ufName
                    color: "white"
                    font.bold: true
                    font.pixelSize: 12
                }
            }
            Label {
                objectName: "caption"
                anchors.verticalCenter: parent.verticalCenter
                leftPadding: 4
                visible: statusButton.caption.length > 0
                font.pixelSize: 18
                color: statusButton.color
                text: statusButton.caption
            }
        }
    }

    // A glyph for the eye, its tool tip for the ear: the tip names the button in words.
    component GlyphButton: ToolButton {
        id: glyphButton
        property string glyph
        property string tip
        font.family: FontAwesome.fontFamilySolid
        font.pixelSize: 26
        text: glyph
        focusPolicy: Qt.StrongFocus
        ToolTip.visible: hovered || visualFocus
        ToolTip.timeout: 5000
        ToolTip.text: tip
        Accessible.name: tip
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
    }

    // Every opening builds its dialog afresh, so nothing a closed one showed comes back.
    function reload(loader) {
        loader.active = false
        loader.active = true
        return loader.item
    }

    function startDialogNetworkConfig() {
        reload(loaderNetworkConfig).open()
    }

    function startDialogSetting() {
        reload(loaderSetting).open()
        g_settings.loadFromRegister()
    }

    function startDialogAbout() {
        reload(loaderAbout).open()
    }

    Loader {
        id: loaderNetworkConfig
        active: false
        source: "NetworkDialog.qml"
    }

    Loader {
        id: loaderSetting
        active: false
        source: "SettingsDialog.qml"
    }

    // Saved settings may name another module or driver: ask at once whether it answers.
    Connections {
        target: loaderSetting.item
        function onSaved() { timerConsultModule.start() }
    }

    Loader {
        id: loaderAbout
        active: false
        source: "AboutDialog.qml"
    }

    RowLayout {
        anchors.fill: parent
        spacing: 10

        Image {
            source: "../images/logotipo.png"
            sourceSize.width: 80
            sourceSize.height: 80
            fillMode: Image.PreserveAspectFit
            Layout.alignment: Qt.AlignLeft
            Layout.margins: 10
            Layout.fillWidth: true
            horizontalAlignment: Image.AlignLeft
        }

        ColumnLayout {
            spacing: 0
            SwitchDelegate {
                id: switchActive
                objectName: "switchActive"
                text: "Módulo Ativado?"
                Layout.preferredWidth: 250
                checked: g_settings.active
                onClicked: {
                    console.debug(uiLog, "Módulo Ativado?", checked)
                    g_settings.active = checked
                }
            }
            SwitchDelegate {
                id: switchLinked
                objectName: "switchLinked"
                text: "Módulo Vinculado?"
                Layout.preferredWidth: 250
                checked: g_settings.linked
                onClicked: {
                    console.debug(uiLog, "Módulo Vinculado?", checked)
                    g_settings.linked = checked
                }
            }
        }

        StatusButton {
            id: statusModule
            objectName: "statusModule"
            glyph: FontAwesome.box
            caption: g_settings.serialNumber
            tip: "Comunicação com módulo fiscal"
            color: header.moduleAnswering ? toolbar.light : toolbar.dark
        }

        StatusButton {
            id: sefazService
            objectName: "sefazService"
            glyph: FontAwesome.cloud
            tip: "Comunicação com serviços web da sefaz na porta 443"
        }

        GlyphButton {
            glyph: FontAwesome.bell
            visible: false
        }

        GlyphButton {
            id: networkButton
            objectName: "networkButton"
            glyph: FontAwesome.globe
            tip: "Configuração de Rede do módulo fiscal"
            onClicked: toolbar.startDialogNetworkConfig()
        }

        GlyphButton {
            id: settingsButton
            objectName: "settingsButton"
            glyph: FontAwesome.cog
            tip: "Configuração geral do módulo fiscal"
            onClicked: toolbar.startDialogSetting()
        }

        GlyphButton {
            id: aboutButton
            objectName: "aboutButton"
            glyph: FontAwesome.infoCircle
            tip: "Informações gerais do Ativador Orvo"
            onClicked: toolbar.startDialogAbout()
        }

        GridLayout {
            columns: 2
            rows: 2
            columnSpacing: 5
            rowSpacing: 1
            Layout.rightMargin: 5

            ToolButton {
                id: ntpService
                objectName: "ntpService"
                property color color: toolbar.dark
                Layout.rowSpan: 2
                font.family: FontAwesome.fontFamilySolid
                font.pixelSize: 26
                text: FontAwesome.clockO
                Material.foreground: color
                focusPolicy: Qt.StrongFocus
                ToolTip.visible: hovered || visualFocus
                ToolTip.timeout: 5000
                ToolTip.text: toolbar.g_clock === "? ?"
                              ? "Comunicação com o serviço NTP na porta 123\n\"?\": a hora certa aparece quando o serviço NTP responder."
                              : "Comunicação com o serviço NTP na porta 123"
                Accessible.name: "Comunicação com o serviço NTP na porta 123"
            }
            Label {
                font.bold: true
                text: toolbar.g_clock.split(" ")[0]
            }
            Label {
                font.bold: true
                text: toolbar.g_clock.split(" ")[1] || ""
            }
        }
    }
}
