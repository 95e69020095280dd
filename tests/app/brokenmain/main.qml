import QtQuick 2.12
import QtQuick.Window 2.12

// References a type that exists nowhere, so the document cannot be created.
Window {
    visible: true
    NoSuchType {
    }
}
