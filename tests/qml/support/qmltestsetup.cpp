/*
 * Sets up the shared state that every QML test file runs against. prepareProcess runs before the
 * QApplication exists. applicationAvailable then moves into the sandbox profile, starts the log
 * and the module table, and builds the context objects. qmlEngineAvailable hands those same
 * objects to each new engine. cleanupTestCase stops the background work, and the destructor calls
 * it again in case it was never reached.
 */
#include "qmltestsetup.h"

#include "app/qmlregistration.h"
#include "app/qttranslations.h"
#include "fiscal/fiscalmodule.h"
#include "logdb/log.h"
#include "logdb/modulestable.h"
#include "logdb/writenotices.h"
#include "network/networkconfig.h"
#include "process/identity.h"
#include "settings/settings.h"
#include "ui/elevationfallback.h"
#include "ui/enterpressesbuttons.h"
#include "ui/fileio.h"
#include "orvotest.h"
#include "simhooks.h"

#include <QCoreApplication>
#include <QIcon>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QThreadPool>

QmlTestSetup::QmlTestSetup() = default;

QmlTestSetup::~QmlTestSetup()
{
    // The m_databaseDown guard makes this a no-op when the slot has already run.
    cleanupTestCase();
}

void QmlTestSetup::prepareProcess()
{
    Identity::apply();
    qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
}

void QmlTestSetup::applicationAvailable()
{
    // The root is read before isolate() and passed to SimHooks, which keeps it as the sandbox root
    // its `root` property exposes.
    const QString root = m_profile.path();
    m_profile.isolate();

    OrvoTest::startLog();
    ModulesTable::start();

    // The pages meet Qt's own texts in the language the program shows them in.
    QtTranslations::install(QCoreApplication::instance());
    QIcon::setThemeName(QStringLiteral("morel"));
    QQuickStyle::setStyle(QStringLiteral("Material"));

    m_settings = new Settings(this);
    m_network = new NetworkConfig(this);
    m_fileIO = new FileIO;
    m_fileIO->setParent(this);
    m_sim = new SimHooks(root, this);
    // Every module uses g_settings.dllPath, as in the program: point it at the substitute driver.
    m_settings->setDllPath(m_sim->path());
    FiscalModule::followDriverPath(m_settings);

    registerQmlTypes();
}

void QmlTestSetup::qmlEngineAvailable(QQmlEngine* engine)
{
    engine->addImportPath(QStringLiteral("qrc:///"));
    // Drawn like the program under the same renderer, screenshots included.
    ElevationFallback::install(engine);
    // Enter presses a focused button, as in the program.
    if (!m_enterPressesButtons) {
        m_enterPressesButtons = new EnterPressesButtons(this);
        QCoreApplication::instance()->installEventFilter(m_enterPressesButtons);
    }
    QQmlContext* context = engine->rootContext();
    context->setContextProperty(QStringLiteral("g_settings"), m_settings);
    context->setContextProperty(QStringLiteral("g_network"), m_network);
    context->setContextProperty(QStringLiteral("g_fileio"), m_fileIO);
    context->setContextProperty(QStringLiteral("OrvoSim"), m_sim);
    context->setContextProperty(QStringLiteral("g_log"), Log::instance());
    context->setContextProperty(QStringLiteral("g_notices"), WriteNotices::instance());
}

void QmlTestSetup::cleanupTestCase()
{
    if (m_databaseDown)
        return;
    m_databaseDown = true;
    // Gives the module's queued work up to 5000 ms to end before the module table and the log are
    // shut down.
    FiscalModule::pool()->waitForDone(5000);
    ModulesTable::instance()->shutdown();
    Log::instance()->shutdown();
}
