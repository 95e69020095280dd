#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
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
