import QtQuick 2.12

// Takes the place of the style's highlight under the software renderer, which drew a hovered,
// focused or pressed control's highlight at the window's corner instead of on the control: the
// technician saw a grey bar under the logo and no sign of where the keyboard was. A plain tint
// on the control instead of the style's spreading wave. Keeps the properties the style sets.
Item {
    id: ripple

    property color color: "transparent"
    property real clipRadius: 0
    property bool pressed: false
    property bool active: false
    property Item anchor
    // The style's wave starts on press or on release; a tint has nothing to choose.
    property int trigger: 0

    Rectangle {
        anchors.fill: parent
        // A button's highlight has its rounded corners and a list row's or a tab's fills it; the
        // others are the round one around a switch's knob, a check box or a square tool button.
        radius: ripple.clipRadius > 0 ? ripple.clipRadius : ripple.clip ? 0 : Math.min(width, height) / 2
        color: ripple.color
        visible: ripple.active || ripple.pressed
        // Pressing shows stronger than hovering, as the style's wave does.
        opacity: ripple.pressed ? 1 : 0.7
    }
}
