import QtQuick 2.12

// Takes the place of the style's shadow effect under the software renderer, which cannot run
// its shader: the control is drawn as it is, without a shadow, instead of not at all. Keeps the
// properties the style sets on the effect.
Item {
    id: effect

    property var source
    property int elevation: 0
    property bool fullWidth: false
    property bool fullHeight: false
    readonly property Item sourceItem: source ? source.sourceItem : null

    ShaderEffectSource {
        anchors.fill: parent
        sourceItem: effect.sourceItem
    }
}
