#ifndef ORVOTEST_H
#define ORVOTEST_H

// What the module-control tests and benchmarks share: a sandbox for settings and data, the
// program log on a temporary database, one request waited for, and the substitute driver's
// test hooks.

#include "fiscal/fiscalmodule.h"
#include "logdb/log.h"

#include <QByteArray>
#include <QJsonObject>
#include <QLibrary>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QThreadPool>

namespace OrvoTest {

// Data, settings and the substitute module's state all go below `root`.
inline void isolate(const QString& root)
{
    qputenv("XDG_DATA_HOME", QString(root + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", QString(root + QStringLiteral("/config")).toLocal8Bit());
    qputenv("ORVO_SIM_STATE_DIR", QString(root + QStringLiteral("/simulator")).toLocal8Bit());
#ifdef ORVO_DRIVER_HOST_PATH
    // The driver runs in its host, as in the program; a test program does not sit beside it.
    if (qEnvironmentVariableIsEmpty("ORVO_DRIVER_HOST"))
        qputenv("ORVO_DRIVER_HOST", ORVO_DRIVER_HOST_PATH);
#endif
    // No QStandardPaths test mode: it would move the data folder into the home folder's .qttest,
    // shared by every test run, instead of this sandbox.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, root + QStringLiteral("/config"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, root + QStringLiteral("/config"));
    // The machine-wide scope (installation identifier) stays inside the sandbox too.
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, root + QStringLiteral("/system"));
}

// The program log as start-up brings it up, on the database of the isolated data folder.
inline void startLog()
{
    Log::start();
}

// The substitute driver as the program's driver: every module made from now on uses it.
inline void useSimulatorDriver()
{
    FiscalModule control;
    control.setDll(QStringLiteral(ORVO_SIMULATOR_PATH));
}

class Simulator;

// What a test of the module control starts with, in its isolated profile: the substitute driver
// loaded with its hooks, the program log, and the driver as the program's driver. False when the
// driver cannot be loaded (its error string says why).
bool startModuleControl(Simulator& simulator);

// What a test of the module control ends with: the requests still on the pool write their
// records, then the log closes. False when a request did not end in time.
inline bool stopLog()
{
    const bool done = FiscalModule::pool()->waitForDone(20000);
    Log::instance()->shutdown();
    return done;
}

// Sends one request and waits for its answer; empty when none came in time.
inline QJsonObject send(FiscalModule& module, int code, const QString& data, int timeoutMs = 15000)
{
    QSignalSpy spy(&module, &FiscalModule::received);
    module.sendMessage(code, data);
    if (!spy.wait(timeoutMs))
        return QJsonObject();
    return spy.takeFirst().at(0).toJsonObject();
}

inline QString payloadOf(const QJsonObject& obj)
{
    return obj.value(QStringLiteral("payload")).toString();
}

// Every signal of a module's requests, in the order the GUI thread saw them.
class Recorder : public QObject
{
public:
    explicit Recorder(FiscalModule* module)
    {
        connect(module, &FiscalModule::requestTx, this, [this] { events << QStringLiteral("requestTx"); });
        connect(module, &FiscalModule::requestRx, this,
                [this](bool data) { events << QStringLiteral("requestRx(%1)").arg(data ? "true" : "false"); });
        connect(module, &FiscalModule::timeout, this, [this] { events << QStringLiteral("timeout"); });
        connect(module, &FiscalModule::appendTable, this, [this](const QJsonObject& obj) {
            events << QStringLiteral("appendTable");
            records << obj;
        });
        connect(module, &FiscalModule::progressExtracLogs, this, [this](double value) {
            events << QStringLiteral("progress");
            progress << value;
        });
        connect(module, &FiscalModule::received, this, [this](const QJsonObject& obj) {
            events << QStringLiteral("received");
            results << obj;
            payloads << payloadOf(obj);
        });
    }
    QStringList events;
    QList<QJsonObject> records;
    QList<double> progress;
    QList<QJsonObject> results;
    QStringList payloads;
};

// The substitute driver, with the hooks it exports for tests. The hooks work through the state
// folder, so they reach the copy of the library that runs in the driver host as well as this one.
class Simulator
{
public:
    bool load()
    {
        m_library.setFileName(QStringLiteral(ORVO_SIMULATOR_PATH));
        if (!m_library.load())
            return false;
        m_setNextAnswer = reinterpret_cast<void (*)(const char*, const char*)>(resolve("OrvoSimSetNextAnswer"));
        m_setNextNull = reinterpret_cast<void (*)(const char*)>(resolve("OrvoSimSetNextNull"));
        m_setNextDelay = reinterpret_cast<void (*)(const char*, int)>(resolve("OrvoSimSetNextDelay"));
        m_lastCall = reinterpret_cast<int (*)(char*, int)>(resolve("OrvoSimLastCall"));
        m_reset = reinterpret_cast<void (*)()>(resolve("OrvoSimReset"));
        m_factoryReset = reinterpret_cast<void (*)()>(resolve("OrvoSimFactoryReset"));
        if (!(m_setNextAnswer && m_setNextNull && m_setNextDelay && m_lastCall && m_reset && m_factoryReset))
            return false;
        m_reset(); // arms the hooks in the current state folder
        return true;
    }

    QString errorString() const { return m_library.errorString(); }

    void setNextAnswer(const QString& function, const QByteArray& answer)
    {
        m_setNextAnswer(function.toLatin1().constData(), answer.constData());
    }
    void setNextNull(const QString& function) { m_setNextNull(function.toLatin1().constData()); }
    void setNextDelay(const QString& function, int ms) { m_setNextDelay(function.toLatin1().constData(), ms); }
    void reset() { m_reset(); }
    void factoryReset() { m_factoryReset(); }

    // The last call that reached the driver, "Function|arg|...".
    QString lastCall()
    {
        QByteArray buffer(m_lastCall(nullptr, 0) + 1, '\0');
        m_lastCall(buffer.data(), buffer.size());
        return QString::fromUtf8(buffer.constData());
    }

private:
    QFunctionPointer resolve(const char* name) { return m_library.resolve(name); }

    QLibrary m_library;
    void (*m_setNextAnswer)(const char*, const char*) = nullptr;
    void (*m_setNextNull)(const char*) = nullptr;
    void (*m_setNextDelay)(const char*, int) = nullptr;
    int (*m_lastCall)(char*, int) = nullptr;
    void (*m_reset)() = nullptr;
    void (*m_factoryReset)() = nullptr;
};

inline bool startModuleControl(Simulator& simulator)
{
    if (!simulator.load())
        return false;
    startLog();
    useSimulatorDriver();
    return true;
}

} // namespace OrvoTest

#endif // ORVOTEST_H
