import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import QtQuick.Layouts 1.12

// A module's health at a glance: the overall level, then one line per finding with the figure it
// rests on and what to do. The verdict comes judged from C++ (ResultRows.verdict, Diagnosis).
ColumnLayout {
    id: view
    objectName: "healthVerdict"

    property var verdict: ({})
    readonly property var findings: verdict && verdict.findings ? verdict.findings : []
    readonly property bool shown: findings.length > 0

    visible: shown
    spacing: 6

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Accessible.role: Accessible.StaticText
        Accessible.name: "Saúde do módulo: " + (view.verdict.overallName || "") + ", " + (view.verdict.summary || "")

        HealthLevelBadge {
            level: view.verdict.overall || 0
            name: view.verdict.overallName || ""
            Layout.alignment: Qt.AlignTop
        }
        Label {
            objectName: "healthSummary"
            text: "Saúde do módulo: " + (view.verdict.summary || "")
            textFormat: Text.PlainText
            font.bold: true
            font.pixelSize: 15
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }

    Repeater {
        model: view.findings

        delegate: RowLayout {
            objectName: "healthFinding"
            Layout.fillWidth: true
            spacing: 8
            Accessible.role: Accessible.StaticText
            Accessible.name: modelData.areaName + ", " + modelData.levelName + ": " + modelData.figure
                             + (modelData.advice.length > 0 ? ". " + modelData.advice : "")

            HealthLevelBadge {
                level: modelData.level
                name: modelData.levelName
                Layout.alignment: Qt.AlignTop
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 1
                Label {
                    objectName: "findingFigure"
                    text: modelData.areaName + ": " + modelData.figure
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Label {
                    objectName: "findingAdvice"
                    text: modelData.advice
                    textFormat: Text.PlainText
                    visible: text.length > 0
                    wrapMode: Text.Wrap
                    opacity: 0.8
                    font.pixelSize: 12
                    Layout.fillWidth: true
                }
            }
        }
    }

    Rectangle {
        Layout.fillWidth: true
        Layout.bottomMargin: 4
        implicitHeight: 1
        color: Material.dividerColor
    }
}
