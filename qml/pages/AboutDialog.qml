import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import QtQuick.Layouts 1.12
import Orvo.Ui 1.0

// What the program is and what it is built with.
Dialog {
    id: aboutDialog
    objectName: "aboutDialog"
    title: "Sobre ZEV Orvo"
    parent: Overlay.overlay
    modal: true
    focus: true
    standardButtons: Dialog.Ok
    width: Math.round(2 / 3 * Math.min(parent.width, parent.height))
    contentHeight: aboutColumn.implicitHeight
    x: Math.round((parent.width - width) / 2)
    y: Math.round(parent.height / 6)

    AboutInfo {
        id: aboutInfo
    }

    GridLayout {
        id: aboutColumn
        width: parent.width
        columns: 2
        rows: 3

        Image {
            source: "../images/zev-logo.png"
            sourceSize.width: 150
            sourceSize.height: 150
            fillMode: Image.PreserveAspectFit
            Layout.rowSpan: 5
            Layout.alignment: Qt.AlignTop
        }
        Label {
            objectName: "aboutVersion"
            text: qsTr("ZEV Orvo ") + Qt.application.version
            font.bold: true
            wrapMode: Text.Wrap
            Layout.preferredWidth: aboutDialog.width * 0.7
            // Gives way on a small screen, so the grid stays inside the dialog.
            Layout.fillWidth: true
            Layout.margins: 5
        }
        Label {
            objectName: "aboutQt"
            text: aboutInfo.basedOn
            wrapMode: Text.Wrap
            Layout.preferredWidth: aboutDialog.width * 0.7
            // Gives way on a small screen, so the grid stays inside the dialog.
            Layout.fillWidth: true
            Layout.margins: 5
        }
        Label {
            id: build
            objectName: "aboutBuild"
            text: "Build " + g_settings.build
            wrapMode: Text.Wrap
            Layout.preferredWidth: aboutDialog.width * 0.7
            // Gives way on a small screen, so the grid stays inside the dialog.
            Layout.fillWidth: true
            Layout.margins: 5
        }
        Label {
            objectName: "aboutLicence"
            Layout.columnSpan: 2
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: aboutDialog.width * 0.5
            Layout.fillWidth: true
            Layout.margins: 10
            horizontalAlignment: Text.AlignJustify
            wrapMode: Text.WordWrap
            textFormat: Text.StyledText
            linkColor: Material.accent
            text: "O Ativador Orvo é fornecido como está, sem garantia de qualquer tipo, para uso do "
                  + "técnico na instalação e manutenção de módulos fiscais SAT-CF-e e MF-e. É feito com o "
                  + "<a href=\"https://www.qt.io/\">Qt</a>, usado sob a "
                  + "<a href=\"https://www.gnu.org/licenses/lgpl-3.0.html\">GNU LGPL versão 3</a>, e "
                  + "mostra ícones da fonte <a href=\"https://fontawesome.com/\">Font Awesome</a>, sob a "
                  + "<a href=\"https://openfontlicense.org/\">SIL Open Font License 1.1</a>, e o texto na "
                  + "fonte Open Sans, sob a <a href=\"https://www.apache.org/licenses/LICENSE-2.0\">"
                  + "Licença Apache 2.0</a>."
            onLinkActivated: function (link) {
                Qt.openUrlExternally(link)
            }
        }
    }
}
