import QtQuick 2.12
import QtQuick.Controls 2.12

// A health level as a coloured tag that also says it in words: OK, ATENÇÃO, CRÍTICO (a negative
// level is neutral: something not judged yet).
Rectangle {
    id: badge

    property int level: 0
    property string name: ""

    implicitWidth: 76
    implicitHeight: badgeText.implicitHeight + 6
    radius: 4
    color: level === 2 ? "#E53935" : level === 1 ? "#FFB300" : level === 0 ? "#43A047" : "#757575"

    Label {
        id: badgeText
        anchors.centerIn: parent
        text: badge.name.toUpperCase()
        textFormat: Text.PlainText
        font.pixelSize: 11
        font.bold: true
        color: badge.level === 1 ? "#212121" : "white"
    }
}
