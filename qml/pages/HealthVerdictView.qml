import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12

// A module's health at a glance: the overall level, then one line per finding with the figure it
// rests on and what to do. The verdict comes judged from C++ (ResultRows.verdict, Diagnosis).
// Plain positioners with set widths: wrapped texts then have one height, without layout rounds.
Column {
    id: view
    objectName: "healthVerdict"

    property var verdict: ({})
    readonly property var findings: verdict && verdict.findings ? verdict.findings : []
    readonly property real textWidth: Math.max(0, width - 84)

    visible: findings.length > 0
    // Nothing to say takes no room.
    height: visible ? implicitHeight : 0
    spacing: 6

    Row {
        spacing: 8
        Accessible.role: Accessible.StaticText
        Accessible.name: "Saúde do módulo: " + (view.verdict.overallName || "") + ", " + (view.verdict.summary || "")

        HealthLevelBadge {
            level: view.verdict.overall || 0
            name: view.verdict.overallName || ""
        }
        Label {
            objectName: "healthSummary"
            width: view.textWidth
            text: "Saúde do módulo: " + (view.verdict.summary || "")
            textFormat: Text.PlainText
            font.bold: true
            font.pixelSize: 15
            wrapMode: Text.Wrap
        }
    }

    Repeater {
        model: view.findings

        delegate: Row {
            objectName: "healthFinding"
            spacing: 8
            Accessible.role: Accessible.StaticText
            Accessible.name: modelData.areaName + ", " + modelData.levelName + ": " + modelData.figure
                             + (modelData.advice.length > 0 ? ". " + modelData.advice : "")

            HealthLevelBadge {
                level: modelData.level
                name: modelData.levelName
            }
            Column {
                spacing: 1
                Label {
                    objectName: "findingFigure"
                    width: view.textWidth
                    text: modelData.areaName + ": " + modelData.figure
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                }
                Label {
                    objectName: "findingAdvice"
                    width: view.textWidth
                    text: modelData.advice
                    textFormat: Text.PlainText
                    visible: text.length > 0
                    wrapMode: Text.Wrap
                    opacity: 0.8
                    font.pixelSize: 12
                }
            }
        }
    }

    Rectangle {
        width: view.width
        height: 1
        color: Material.dividerColor
    }

    // Room before the rows.
    Item {
        width: 1
        height: 4
    }
}
