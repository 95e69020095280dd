import QtQuick 2.0

// A plain object that can hold children, so the singleton can own its font loaders.
QtObject {
    default property list<QtObject> children
}
