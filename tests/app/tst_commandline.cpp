/*
 * Tests the program's command line. program runs the built program as a child process with the
 * given arguments. It runs without a display or platform, and with its home, config, data,
 * temporary and lock folders all pointed at an empty temporary folder. It then checks the exit
 * code, both output streams, and that the folder is still empty. qtOptionsRun calls
 * CommandLine::read directly and checks that Qt's own options let the program run without printing
 * anything.
 */
#include "app/commandline.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    // The program itself, as a technician types it in a terminal: no display is needed, no
    // window opens and nothing is written to the profile.
    void program_data()
    {
        // Each row gives the expected exit code, a text stdout must contain and a text stderr must
        // contain; an empty expectation means that stream must be empty.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("error");
        // The version line is expected to carry the build's version and then Qt's.
        QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << 0
                                   << QStringLiteral("Ativador Orvo " ORVO_APP_VERSION " (Qt ") << QString();
        QTest::newRow("-v") << QStringList{QStringLiteral("-v")} << 0 << QStringLiteral("Ativador Orvo ") << QString();
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << 0
                                << QStringLiteral("  -v, --version  Mostra a versão do programa e sai.\n") << QString();
        // A help option after a Qt option and its value still prints the usage and exits with 0.
        QTest::newRow("-h among Qt options")
            << QStringList{QStringLiteral("-style"), QStringLiteral("Fusion"), QStringLiteral("-h")} << 0
            << QStringLiteral("Uso: ativador-orvo [opções]") << QString();
        // An error exits with 2 and writes nothing to stdout.
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--modo-turbo")} << 2 << QString()
                                        << QStringLiteral("ativador-orvo: opção desconhecida: --modo-turbo\n");
        // An unknown option is an error even beside a help request.
        QTest::newRow("unknown beside --help") << QStringList{QStringLiteral("--help"), QStringLiteral("-x")} << 2
                                               << QString() << QStringLiteral("opção desconhecida: -x");
        QTest::newRow("Qt option without its value") << QStringList{QStringLiteral("-platform")} << 2 << QString()
                                                     << QStringLiteral("falta o valor da opção -platform");
        QTest::newRow("stray argument") << QStringList{QStringLiteral("driver.so")} << 2 << QString()
                                        << QStringLiteral("argumento inesperado: driver.so");
    }

    void program()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, output);
        QFETCH(QString, error);
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // No display and no platform: an attempt to open a window would fail loudly.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        // Every place the program could write to points into the temporary folder, so the
        // emptiness check at the end catches any write.
        for (const char* name :
             {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CONFIG_DIRS", "TMPDIR", "ORVO_INSTANCE_LOCK_DIR"})
            env.insert(QString::fromLatin1(name), home.path());
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(ORVO_PROGRAM_PATH), arguments);
        // Twenty seconds are allowed before the run counts as hung.
        QVERIFY(program.waitForFinished(20000));
        const QString out = QString::fromUtf8(program.readAllStandardOutput());
        const QString err = QString::fromUtf8(program.readAllStandardError());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        // On a wrong exit code the failure message shows both streams.
        QVERIFY2(program.exitCode() == status, qPrintable(out + err));
        if (output.isEmpty())
            QCOMPARE(out, QString());
        else
            QVERIFY2(out.contains(output) && out.endsWith(QLatin1Char('\n')), qPrintable(out));
        if (error.isEmpty())
            QCOMPARE(err, QString());
        else
            QVERIFY2(err.contains(error) && err.contains(QStringLiteral("--help")), qPrintable(err));
        // Nothing was started: no database, no settings.
        QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    // Qt's own options go through to the application object; the program runs.
    void qtOptionsRun_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("none") << QStringList();
        QTest::newRow("platform") << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen")};
        QTest::newRow("two dashes, =") << QStringList{QStringLiteral("--platform=offscreen")};
        QTest::newRow("style and reverse")
            << QStringList{QStringLiteral("-style"), QStringLiteral("Fusion"), QStringLiteral("-reverse")};
        QTest::newRow("debugger") << QStringList{QStringLiteral("-qmljsdebugger=port:3768,block")};
    }

    void qtOptionsRun()
    {
        QFETCH(QStringList, arguments);
        // read takes the whole argument list, program path first, as a process receives it.
        const CommandLine::Verdict verdict =
            CommandLine::read(QStringList{QStringLiteral("/usr/bin/ativador-orvo")} + arguments);
        // When the program would not run, the reported error becomes the failure message.
        QVERIFY2(verdict.run, qPrintable(verdict.error));
        QCOMPARE(verdict.output, QString());
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
