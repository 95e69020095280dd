import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import QtQuick.Layouts 1.12
import FontAwesome 1.0

Pane {
    id: toolbar
    height: 100
    width: parent ? parent.width : implicitWidth

    property string g_ufName: "?"
    property string g_clock: "? ?"
    property alias consultModule: timerConsultModule

    readonly property color light: Material.color(Material.Grey, Material.Shade50)
    readonly property color dark: Material.color(Material.Grey, Material.ShadeA700)
    readonly property color green: Material.color(Material.Green, Material.Shade50)

    Timer {
        id: timerConsultModule
        interval: 1000
        repeat: false
        running: false
    }

    // A status button: a glyph with a small circle that names the federal state.
    component StatusButton: ToolButton {
        property color color: toolbar.dark
        property string glyph
        property string caption
        property string tip
        font.family: FontAwesome.fontFamilySolid
        font.pixelSize: 26
        text: caption.length > 0 ? glyph + " " + caption : glyph
        Material.foreground: color
        ToolTip.visible: hovered
        ToolTip.timeout: 5000
        ToolTip.text: tip
        Rectangle {
            width: 22
            height: 22
            radius: width / 2
            color: Material.primary
            border.color: "white"
            border.width: 2
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            Label {
                anchors.centerIn: parent
                text: toolbar.g_ufName
                color: "white"
                font.bold: true
                font.pixelSize: 12
            }
        }
    }

    component GlyphButton: ToolButton {
        property string glyph
        property string tip
        font.family: FontAwesome.fontFamilySolid
        font.pixelSize: 26
        text: glyph
        ToolTip.visible: hovered
        ToolTip.timeout: 5000
        ToolTip.text: tip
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
                text: "Módulo Ativado?"
                Layout.preferredWidth: 250
            }
            SwitchDelegate {
                id: switchLinked
                text: "Módulo Vinculado?"
                Layout.preferredWidth: 250
            }
        }

        StatusButton {
            id: statusModule
            glyph: FontAwesome.box
            tip: "Comunicação com módulo fiscal"
        }

        StatusButton {
            id: sefazService
            glyph: FontAwesome.cloud
            tip: "Comunicação com serviços web da sefaz na porta 443"
        }

        GlyphButton {
            glyph: FontAwesome.bell
            visible: false
        }

        GlyphButton {
            id: networkButton
            glyph: FontAwesome.globe
            tip: "Configuração de Rede do módulo fiscal"
        }

        GlyphButton {
            id: settingsButton
            glyph: FontAwesome.cog
            tip: "Configuração geral do módulo fiscal"
        }

        GlyphButton {
            id: aboutButton
            glyph: FontAwesome.infoCircle
            tip: "Informações gerais do Ativador Orvo"
        }

        GridLayout {
            columns: 2
            rows: 2
            columnSpacing: 5
            rowSpacing: 1
            Layout.rightMargin: 5

            ToolButton {
                id: ntpService
                property color color: toolbar.dark
                Layout.rowSpan: 2
                font.family: FontAwesome.fontFamilySolid
                font.pixelSize: 26
                text: FontAwesome.clockO
                Material.foreground: color
                ToolTip.visible: hovered
                ToolTip.timeout: 5000
                ToolTip.text: "Comunicação com o serviço NTP na porta 123"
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
