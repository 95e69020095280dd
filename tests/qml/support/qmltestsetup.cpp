#include "qmltestsetup.h"

#include "elevationfallback.h"
#include "enterpressesbuttons.h"
#include "fileio.h"
#include "fiscalmodule.h"
#include "log.h"
#include "modulestable.h"
#include "networkconfig.h"
#include "orvotest.h"
#include "qmlregistration.h"
#include "qttranslations.h"
#include "settings.h"
#include "simhooks.h"
#include "writenotices.h"

#include <QCoreApplication>
#include <QIcon>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QThreadPool>

QmlTestSetup::QmlTestSetup() = default;

QmlTestSetup::~QmlTestSetup()
{
    cleanupTestCase();
}

void QmlTestSetup::prepareProcess()
{
    QCoreApplication::setApplicationName(QStringLiteral("Ativador Orvo"));
    QCoreApplication::setOrganizationName(QStringLiteral("NB-ORBITAL"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVO_APP_VERSION));
    qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
}

void QmlTestSetup::applicationAvailable()
{
    const QString root = m_root.path();
    OrvoTest::isolate(root);
    // The machine-wide scope (installation identifier) stays inside the sandbox too.
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, root + QStringLiteral("/system"));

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
    // Every page hands g_settings.dllPath to its FiscalModule: point it at the substitute driver.
    m_settings->setDllPath(m_sim->path());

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
    FiscalModule::pool()->waitForDone(5000);
    ModulesTable::instance()->shutdown();
    Log::instance()->shutdown();
}
