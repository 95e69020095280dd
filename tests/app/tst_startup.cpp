#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

// Each case runs the program in a sandbox of its own: settings, data, machine-wide settings, the
// temporary folder and the single-instance lock all point into a temporary folder.
class Sandbox
{
public:
    Sandbox() { m_env = environmentFor(m_tmp.path()); }

    QProcessEnvironment environment() const { return m_env; }

    // A second folder for the user's settings, sharing the single-instance key.
    QProcessEnvironment withOtherUserSettings(const QString& configHome) const
    {
        QProcessEnvironment env = m_env;
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
        return env;
    }

    // Another session of the same machine: a temporary folder of its own.
    QProcessEnvironment withOtherTemporaryFolder(const QString& tmpDir) const
    {
        QProcessEnvironment env = m_env;
        env.insert(QStringLiteral("TMPDIR"), tmpDir);
        return env;
    }

    QString configHome() const { return m_tmp.path() + QStringLiteral("/config"); }
    QString databaseFile() const { return m_tmp.path() + QStringLiteral("/data/Central Orvo/database/zev_db.db"); }

    // A copy run from the build tree keeps its identifier in the user's settings.
    QString identifierFile() const { return identifierFileIn(m_tmp.path() + QStringLiteral("/config")); }

    static QString identifierFileIn(const QString& configHome)
    {
        return configHome + QStringLiteral("/NB-ORBITAL/Ativador Orvo.conf");
    }

    // The machine-wide folders stay empty.
    QStringList machineWideFiles() const
    {
        return QDir(m_tmp.path() + QStringLiteral("/xdg")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

    static QString readIdentifier(const QString& file)
    {
        QSettings settings(file, QSettings::IniFormat);
        return settings.value(QStringLiteral("UUID/UUID")).toString();
    }

private:
    static QProcessEnvironment environmentFor(const QString& root)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* sub : {"config", "data", "xdg", "tmp", "runtime", "lock"})
            QDir(root).mkpath(QString::fromLatin1(sub));
        QFile::setPermissions(root + QStringLiteral("/runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), root + QStringLiteral("/xdg"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("TMPDIR"), root + QStringLiteral("/tmp"));
        // The machine-wide single-instance lock, moved into the sandbox.
        env.insert(QStringLiteral("ORVO_INSTANCE_LOCK_DIR"), root + QStringLiteral("/lock"));
        // Where an installed package keeps the machine's identifier: nothing there.
        env.insert(QStringLiteral("ORVO_INSTALLATION_ID_FILE"), root + QStringLiteral("/package/installation-id.conf"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        // The program's own logging rules, as an installed copy has them.
        env.remove(QStringLiteral("QT_LOGGING_RULES"));
        env.remove(QStringLiteral("QT_LOGGING_CONF"));
        return env;
    }

    QTemporaryDir m_tmp;
    QProcessEnvironment m_env;
};

class TestStartup : public QObject
{
    Q_OBJECT

private:
    static std::unique_ptr<QProcess> start(const QString& program, const QProcessEnvironment& env)
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        process->setProgram(program);
        process->start();
        process->waitForStarted();
        return process;
    }

    // The identifier is written right after the single-instance guard has been passed.
    static bool waitForFile(const QString& file, QProcess& process, int ms = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            if (!Sandbox::readIdentifier(file).isEmpty())
                return true;
            if (process.state() != QProcess::Running)
                return false;
            QTest::qWait(50);
        }
        return false;
    }

    static void stop(QProcess& process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

private slots:
    void secondInstanceIsRefused()
    {
        Sandbox box;
        auto first = start(QStringLiteral(ORVO_PROGRAM_PATH), box.environment());
        QVERIFY(waitForFile(box.identifierFile(), *first));

        auto second = start(QStringLiteral(ORVO_PROGRAM_PATH), box.environment());
        QVERIFY(second->waitForFinished(20000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QVERIFY(QString::fromUtf8(second->readAllStandardError())
                    .contains(QStringLiteral("O Aplicativo já está em execução.")));

        QCOMPARE(first->state(), QProcess::Running);
        stop(*first);
    }

    void otherTemporaryFolderIsStillRefused()
    {
        Sandbox box;
        auto first = start(QStringLiteral(ORVO_PROGRAM_PATH), box.environment());
        QVERIFY(waitForFile(box.identifierFile(), *first));

        QTemporaryDir otherTmp;
        auto second = start(QStringLiteral(ORVO_PROGRAM_PATH), box.withOtherTemporaryFolder(otherTmp.path()));
        QVERIFY(second->waitForFinished(20000));
        QCOMPARE(second->exitCode(), 0);
        QVERIFY(QString::fromUtf8(second->readAllStandardError())
                    .contains(QStringLiteral("O Aplicativo já está em execução.")));
        QCOMPARE(first->state(), QProcess::Running);
        stop(*first);
    }

    void killedInstanceDoesNotBlockTheNext()
    {
        Sandbox box;
        auto first = start(QStringLiteral(ORVO_PROGRAM_PATH), box.environment());
        QVERIFY(waitForFile(box.identifierFile(), *first));
        ::kill(static_cast<pid_t>(first->processId()), SIGKILL);
        QVERIFY(first->waitForFinished(10000));
        QCOMPARE(first->exitStatus(), QProcess::CrashExit);

        // A fresh settings folder: its identifier appears only once the guard is passed.
        QTemporaryDir otherConfig;
        auto next = start(QStringLiteral(ORVO_PROGRAM_PATH), box.withOtherUserSettings(otherConfig.path()));
        QVERIFY2(waitForFile(Sandbox::identifierFileIn(otherConfig.path()), *next),
                 next->readAllStandardError().constData());
        QCOMPARE(next->state(), QProcess::Running);
        stop(*next);
    }

    void identifierIsWrittenOnceAndKept()
    {
        Sandbox box;
        auto first = start(QStringLiteral(ORVO_PROGRAM_PATH), box.environment());
        QVERIFY(waitForFile(box.identifierFile(), *first));
        const QString id = Sandbox::readIdentifier(box.identifierFile());
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(id).hasMatch(), qPrintable(id));
        stop(*first);

        auto second = start(QStringLiteral(ORVO_PROGRAM_PATH), box.environment());
        // Give the second run time to pass the point where it would write a new identifier.
        QTest::qWait(1500);
        QCOMPARE(second->state(), QProcess::Running);
        stop(*second);
        QCOMPARE(Sandbox::readIdentifier(box.identifierFile()), id);
        QCOMPARE(box.machineWideFiles(), QStringList());
    }

    // No renderer named and no OpenGL to be had: the window still comes up, drawn in software.
    void startsWithoutOpenGl()
    {
        Sandbox box;
        QProcessEnvironment env = box.environment();
        env.remove(QStringLiteral("QT_QUICK_BACKEND"));
        auto process = start(QStringLiteral(ORVO_PROGRAM_PATH), env);
        QVERIFY(waitForFile(box.identifierFile(), *process));
        // The window is made right after; give it time to be shown and drawn.
        QTest::qWait(3000);
        QVERIFY2(process->state() == QProcess::Running, process->readAllStandardError().constData());
        stop(*process);
        QCOMPARE(process->exitCode(), 0);
    }

    // An installed program keeps its info lines and warnings but no debug line, unless the
    // technician turns a category on: in the environment, or in Qt's logging settings file.
    void debugLinesAreStoredOnlyWhenEnabled_data()
    {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<QString>("settingsFile");
        QTest::addColumn<bool>("debugStored");
        QTest::newRow("nothing enabled") << QString() << QString() << false;
        QTest::newRow("another category enabled") << QStringLiteral("qt.nothing.debug=true") << QString() << false;
        QTest::newRow("QT_LOGGING_RULES") << QStringLiteral("orvo.*.debug=true") << QString() << true;
        QTest::newRow("qtlogging.ini") << QString() << QStringLiteral("[Rules]\norvo.app.debug=true\n") << true;
    }

    void debugLinesAreStoredOnlyWhenEnabled()
    {
        QFETCH(QString, rules);
        QFETCH(QString, settingsFile);
        QFETCH(bool, debugStored);
        Sandbox box;
        QProcessEnvironment env = box.environment();
        if (!rules.isEmpty())
            env.insert(QStringLiteral("QT_LOGGING_RULES"), rules);
        if (!settingsFile.isEmpty()) {
            QVERIFY(QDir(box.configHome()).mkpath(QStringLiteral("QtProject")));
            QFile ini(box.configHome() + QStringLiteral("/QtProject/qtlogging.ini"));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write(settingsFile.toUtf8());
        }
        auto process = start(QStringLiteral(ORVO_PROGRAM_PATH), env);
        QVERIFY(waitForFile(box.identifierFile(), *process));
        QTest::qWait(3000); // the window's start-up logs its steps
        stop(*process);
        QCOMPARE(process->exitCode(), 0);

        QStringList debugLines;
        int started = 0;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("startup-log"));
            db.setDatabaseName(box.databaseFile());
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral("SELECT lv_log, function, msg FROM MessageTable")));
            while (query.next()) {
                if (query.value(0).toString() == QLatin1String("DEBG"))
                    debugLines << query.value(1).toString() + QLatin1Char(' ') + query.value(2).toString();
                if (query.value(0).toString() == QLatin1String("INFO") &&
                    query.value(2).toString().contains(QLatin1String("Application started successfully.")))
                    ++started;
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("startup-log"));
        QCOMPARE(started, 1);
        QVERIFY2(debugStored ? !debugLines.isEmpty() : debugLines.isEmpty(),
                 qPrintable(debugLines.join(QLatin1Char('\n'))));
    }

    void brokenMainDocumentEndsWithMinusOne()
    {
        Sandbox box;
        auto process = start(QStringLiteral(ORVO_BROKEN_PROGRAM_PATH), box.environment());
        QVERIFY(process->waitForFinished(20000));
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(process->exitCode(), 255); // -1 as the operating system reports it
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
