#ifndef QMLREGISTRATION_H
#define QMLREGISTRATION_H

// The one place that registers the native QML types and the metatypes that cross threads;
// start-up and the QML tests both call it.
void registerQmlTypes();

#endif // QMLREGISTRATION_H
