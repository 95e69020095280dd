#ifndef DRIVERCHECK_H
#define DRIVERCHECK_H

#include <QObject>
#include <QString>

// Whether the driver library a technician chose can be used, found out away from the window:
// loading a library may take a while or hang. The module settings page asks as soon as a library
// is chosen and shows the answer under the field.
class DriverCheck : public QObject
{
    Q_OBJECT

public:
    explicit DriverCheck(QObject* parent = nullptr);

    // Finds out, on a worker thread, whether the library at `path` can be used. The answer comes
    // as driverDiagnosed, the reason empty when it can.
    Q_INVOKABLE void diagnoseDriver(const QString& path);

signals:
    void driverDiagnosed(const QString& path, const QString& reason);
};

#endif // DRIVERCHECK_H
