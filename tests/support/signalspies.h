#ifndef SIGNALSPIES_H
#define SIGNALSPIES_H

#include <QList>
#include <QMetaMethod>
#include <QObject>
#include <QSignalSpy>

#include <memory>
#include <vector>

namespace OrvoTest {

// A spy on every signal of each object (their own, not QObject's), so a test can show that
// nothing at all was announced.
inline std::vector<std::unique_ptr<QSignalSpy>> spyOnEverything(const QList<QObject*>& objects)
{
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (QObject* object : objects) {
        const QMetaObject* meta = object->metaObject();
        for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() == QMetaMethod::Signal)
                spies.push_back(std::make_unique<QSignalSpy>(object, ("2" + method.methodSignature()).constData()));
        }
    }
    return spies;
}

} // namespace OrvoTest

#endif // SIGNALSPIES_H
