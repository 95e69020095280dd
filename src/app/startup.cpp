#include "app/startup.h"

#include "app/applog.h"
#include "app/commandline.h"
#include "app/deferredstart.h"
#include "app/firstframereport.h"
#include "app/qmlregistration.h"
#include "app/qttranslations.h"
#include "app/rendererchoice.h"
#include "fiscal/fiscalmodule.h"
#include "fiscal/sessioncounter.h"
#include "logdb/integritycheck.h"
#include "logdb/log.h"
#include "logdb/modulestable.h"
#include "logdb/privatefiles.h"
#include "logdb/writenotices.h"
#include "network/networkconfig.h"
#include "process/identity.h"
#include "process/instanceguard.h"
#include "process/quitsignalwatcher.h"
#include "settings/secretstore.h"
#include "settings/settings.h"
#include "ui/elevationfallback.h"
#include "ui/enterpressesbuttons.h"
#include "ui/fileio.h"

#include <QApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QMessageBox>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSettings>
#include <QThreadPool>

#include <cstdio>
#include <memory>

namespace {
const char* const kInstanceKey = "9B05BB5F-35A0-6F87-AD93-18185D714342";

// The XDG base directories name the machine-wide configuration folders; the first one holds the
// machine-wide settings, so a profile (or a test) that moves them moves those settings too.
void followXdgConfigDirs()
{
    const QByteArray dirs = qgetenv("XDG_CONFIG_DIRS");
    const QString first = QString::fromLocal8Bit(dirs).split(QLatin1Char(':'), Qt::SkipEmptyParts).value(0);
    if (!first.isEmpty())
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, first);
}

// Everything still queued for the database threads is written before the process ends.
// Runs at the latest when start-up returns, and earlier, while the application object still
// exists, on a normal end.
struct DatabaseShutdown
{
    void now()
    {
        if (m_done)
            return;
        m_done = true;
        ModulesTable::instance()->shutdown();
        Log::instance()->shutdown();
    }
    ~DatabaseShutdown() { now(); }
    bool m_done = false;
};

void showAlreadyRunning()
{
    const QString title = QStringLiteral("%1 %2").arg(QStringLiteral("zev"), QCoreApplication::applicationVersion());
    const QString text = QStringLiteral("O Aplicativo já está em execução.");
    // Without a screen nobody could press OK; say it on the console and leave.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(title), qUtf8Printable(text));
        return;
    }
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok);
    box.exec();
}
} // namespace

int runApplication(int argc, char** argv)
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // Qt 6 always scales for high-DPI screens.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
#endif
    Identity::apply();

    // --help and --version answer before the application object, which would need a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine::Verdict verdict = CommandLine::read(arguments);
    if (!verdict.run) {
        std::fputs(verdict.output.toUtf8().constData(), stdout);
        std::fputs(verdict.error.toUtf8().constData(), stderr);
        return verdict.status;
    }

    auto app = std::make_unique<QApplication>(argc, argv);
    app->installEventFilter(new EnterPressesButtons(app.get()));
    followXdgConfigDirs();
    QtTranslations::install(app.get());

    // SIGTERM and SIGINT end the event loop like "Sair" does.
    auto* quitWatcher = new QuitSignalWatcher(app.get());
    QObject::connect(quitWatcher, &QuitSignalWatcher::quitRequested, app.get(), &QCoreApplication::quit);

    // A large database is checked in full while the window is already in use.
    IntegrityCheck::setFullCheckInBackground(true);
    Log::start(QStringLiteral("zev_db.db"));
    ModulesTable::start(QStringLiteral("zev_db.db"));
    DatabaseShutdown databaseShutdown;

    auto guard = std::make_unique<InstanceGuard>(QString::fromLatin1(kInstanceKey));
    if (!guard->claim()) {
        showAlreadyRunning();
        return 0;
    }

    qCInfo(lcApp) << "Application started successfully.";
    // Settings readable by their owner only, and nothing left from a save that was cut short.
    PrivateFiles::secureSettings();
    // The activation codes and passwords may be in the keyring. It is asked only once a secret
    // needs it, and the window's first frame does not wait for it: the secrets read before that
    // frame are read again from the keyring right after it (see DeferredStart).
    SecretStore::openOnFirstUse();
    SecretStore::holdReads();

    QIcon::setThemeName(QStringLiteral("morel"));
    // The pictures of ZEV.ico as PNG files, read as PNG by Qt itself: a picture of unstated format
    // is first offered to every image format plugin (SVG among them), loading them all.
    QIcon windowIcon;
    for (int size : {16, 32, 48, 256}) {
        QImageReader reader(QStringLiteral(":/images/window-icon-%1.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        windowIcon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    QApplication::setWindowIcon(windowIcon);
    QQuickStyle::setStyle(QStringLiteral("Material"));

    RendererChoice::apply();
    auto engine = std::make_unique<QQmlApplicationEngine>();
    ElevationFallback::install(engine.get());
    QQmlContext* context = engine->rootContext();

    // Shared by every page for the whole run; the application object outlives the engine.
    auto* settings = new Settings(app.get());
    FiscalModule::followDriverPath(settings);
    auto* network = new NetworkConfig(app.get());
    auto* fileIO = new FileIO;
    fileIO->setParent(app.get());
    context->setContextProperty(QStringLiteral("g_settings"), settings);
    context->setContextProperty(QStringLiteral("g_network"), network);
    context->setContextProperty(QStringLiteral("g_fileio"), fileIO);
    // The main window tells the technician, once, when the database cannot be written.
    context->setContextProperty(QStringLiteral("g_log"), Log::instance());
    // Every write that failed (settings, database, files), for the window's banner.
    context->setContextProperty(QStringLiteral("g_notices"), WriteNotices::instance());

    registerQmlTypes();

    engine->addImportPath(QStringLiteral("qrc:///"));
    engine->load(QUrl(QStringLiteral("qrc:/main.qml")));
    if (engine->rootObjects().isEmpty())
        return -1;
    auto* window = qobject_cast<QQuickWindow*>(engine->rootObjects().constFirst());
    FirstFrameReport::watch(window);
    auto deferred = std::make_unique<DeferredStart>(window, settings, network);

    const int status = app->exec();
    deferred.reset();
    engine.reset();
    // A driver call still answering gets a moment to finish and have its record written; one
    // that hangs is left behind rather than keeping the program from closing.
    FiscalModule::pool()->waitForDone(2000);
    // The next run goes on from the last session number really used.
    SessionCounter::instance()->release();
    databaseShutdown.now();
    guard.reset();
    app.reset();
    return status;
}
