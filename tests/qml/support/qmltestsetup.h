#ifndef QMLTESTSETUP_H
#define QMLTESTSETUP_H

#include "profile.h"

#include <QObject>

class QQmlEngine;
class Settings;
class NetworkConfig;
class FileIO;
class SimHooks;
class EnterPressesButtons;

// Brings a Quick Test program up the way start-up brings up the program: a sandboxed profile
// (settings, data, the substitute module's state), the program log and the module table on their
// threads, the three context objects and every registered type. Each test file gets a fresh
// engine; the context objects are shared by all of them, as in the program.
class QmlTestSetup : public QObject
{
    Q_OBJECT

public:
    QmlTestSetup();
    ~QmlTestSetup() override;

    // Application identity and environment; runs before the application object exists.
    static void prepareProcess();

public slots:
    void applicationAvailable();
    void qmlEngineAvailable(QQmlEngine* engine);
    void cleanupTestCase();

private:
    OrvoTest::Profile m_profile;
    Settings* m_settings = nullptr;
    NetworkConfig* m_network = nullptr;
    FileIO* m_fileIO = nullptr;
    SimHooks* m_sim = nullptr;
    EnterPressesButtons* m_enterPressesButtons = nullptr;
    bool m_databaseDown = false;
};

#endif // QMLTESTSETUP_H
