/*
 * Tests DriverSat, which loads a driver library and calls its exports, in both places it can run:
 * the driver host and this process, chosen through DriverHostClient::setMode. Each test sets a
 * library path with setDllName, calls a func* wrapper with a session number, and turns the raw
 * char* it returns into text with DriverSat::answer. The substitute driver is also loaded directly
 * through QLibrary to reach OrvoSimSetNextAnswer, which scripts one answer. Tests that change the
 * mode set it back to Configured, and m_messages collects the program's messages so load failures
 * can be checked.
 */
#include "fiscal/driverhostclient.h"
#include "fiscal/driversat.h"
#include "messagecollector.h"
#include "profile.h"

#include <QLibrary>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

using SetNextAnswer = void (*)(const char*, const char*);
} // namespace

class TestDriverSat : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The substitute driver keeps a module's state in a folder of its own; never the user's.
        QVERIFY(m_profile.isValid());
        m_profile.isolate();
        m_messages = std::make_unique<OrvoTest::MessageCollector>();
        // QLibrary's destructor does not unload the library, so the resolved function pointer
        // stays usable after this local goes out of scope.
        QLibrary simulator(QStringLiteral(ORVO_SIMULATOR_PATH));
        QVERIFY2(simulator.load(), qPrintable(simulator.errorString()));
        m_setNextAnswer = reinterpret_cast<SetNextAnswer>(simulator.resolve("OrvoSimSetNextAnswer"));
        QVERIFY(m_setNextAnswer);
    }

    // Drops the collector before the test case ends.
    void cleanupTestCase() { m_messages.reset(); }

    // Both where the library runs: in the driver host (the default) and inside this process.
    void modes_data()
    {
        QTest::addColumn<bool>("host");
        QTest::newRow("host") << true;
        QTest::newRow("in process") << false;
    }

    void notALibrarySaysWhy_data() { modes_data(); }
    void notALibrarySaysWhy()
    {
        QFETCH(bool, host);
        DriverHostClient::setMode(host ? DriverHostClient::Mode::Host : DriverHostClient::Mode::InProcess);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("driver.so"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file exists but is not a shared library, so loading fails in the way this test
        // checks.
        file.write("this is not a shared library");
        file.close();

        DriverSat driver;
        driver.setDllName(path);
        const QString answer = DriverSat::answer(driver.funcConsultarSAT(1));
        QVERIFY2(answer.startsWith(QStringLiteral("000001|EEEEE|O arquivo \"%1\" não é uma biblioteca").arg(path)),
                 qPrintable(answer));
        // A later call with another export also answers an error, under its own session.
        QVERIFY(DriverSat::answer(driver.funcTrocarCodigoDeAtivacao(2, "a", 1, "b", "b"))
                    .startsWith(QStringLiteral("000002|EEEEE|")));
        QVERIFY(m_messages->contains(QStringLiteral("Erro Carregando driver de %1").arg(path)));
        DriverHostClient::setMode(DriverHostClient::Mode::Configured);
    }

    void missingFileAndEmptyPathSayWhy_data()
    {
        QTest::addColumn<bool>("host");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        // Four rows: each of the two cases for each mode, with the mode named in the row.
        for (bool host : {true, false}) {
            const char* mode = host ? "host, " : "in process, ";
            QTest::newRow(QByteArray(mode + QByteArray("missing file")).constData())
                << host << QStringLiteral("/nonexistent/folder/driver.so") << QStringLiteral("não existe");
            QTest::newRow(QByteArray(mode + QByteArray("empty path")).constData())
                << host << QString() << QStringLiteral("Nenhum driver foi escolhido");
        }
    }

    void missingFileAndEmptyPathSayWhy()
    {
        QFETCH(bool, host);
        QFETCH(QString, path);
        QFETCH(QString, reason);
        DriverHostClient::setMode(host ? DriverHostClient::Mode::Host : DriverHostClient::Mode::InProcess);
        DriverSat driver;
        driver.setDllName(path);
        const QString answer = DriverSat::answer(driver.funcConsultarSAT(7));
        // The mode is restored before the checks, so a failing check does not leave a forced mode
        // for later tests.
        DriverHostClient::setMode(DriverHostClient::Mode::Configured);
        QVERIFY2(answer.startsWith(QStringLiteral("000007|EEEEE|")) && answer.contains(reason), qPrintable(answer));
        QVERIFY(m_messages->contains(QStringLiteral("Erro Carregando driver de")));
    }

    void partialLibraryAnswersWhatItExports_data() { modes_data(); }
    void partialLibraryAnswersWhatItExports()
    {
        QFETCH(bool, host);
        DriverHostClient::setMode(host ? DriverHostClient::Mode::Host : DriverHostClient::Mode::InProcess);
        DriverSat driver;
        driver.setDllName(QStringLiteral(ORVO_PARTIAL_DRIVER_PATH));
        // The partial driver's own text comes through unchanged, session "5" unpadded.
        QCOMPARE(DriverSat::answer(driver.funcConsultarSAT(5)), QStringLiteral("5|08000|Driver parcial||"));
        // AtivarSAT is not exported, so the wrapper answers an error naming the function, with the
        // session padded to six digits.
        const QString missing = DriverSat::answer(driver.funcAtivarSAT(5, 1, "code", "00000000000000", 35));
        QVERIFY2(missing.startsWith(QStringLiteral("000005|EEEEE|")) &&
                     missing.contains(QStringLiteral("não tem a função AtivarSAT")),
                 qPrintable(missing));
        QVERIFY(DriverSat::answer(driver.funcExtrairLogs(6, "code")).contains(QStringLiteral("ExtrairLogs")));
        DriverHostClient::setMode(DriverHostClient::Mode::Configured);
    }

    // Only the path changes between calls on one DriverSat, and each answer comes from the library
    // named last.
    void replacingThePathSwitchesLibrary()
    {
        DriverSat driver;
        driver.setDllName(QStringLiteral(ORVO_SIMULATOR_PATH));
        QVERIFY(DriverSat::answer(driver.funcConsultarSAT(3)).startsWith(QStringLiteral("000003|08000|")));
        driver.setDllName(QStringLiteral(ORVO_PARTIAL_DRIVER_PATH));
        QCOMPARE(DriverSat::answer(driver.funcConsultarSAT(3)), QStringLiteral("3|08000|Driver parcial||"));
        driver.setDllName(QStringLiteral(ORVO_SIMULATOR_PATH));
        QVERIFY(DriverSat::answer(driver.funcConsultarSAT(4)).startsWith(QStringLiteral("000004|08000|")));
    }

    // Some makers answer in Windows-1252; valid UTF-8 is always read as UTF-8.
    void answerText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QByteArray("000001|08000|ok||") << QStringLiteral("000001|08000|ok||");
        QTest::newRow("utf-8") << QStringLiteral("1|10000|Estado de operação").toUtf8()
                               << QStringLiteral("1|10000|Estado de operação");
        // Bytes that are not valid UTF-8 are read as Windows-1252, which gives the text on the
        // right.
        QTest::newRow("windows-1252") << QByteArray("1|10000|Estado de opera\xe7\xe3o \x96 \x80")
                                      << QStringLiteral("1|10000|Estado de operação – €");
        // An answer cut inside its last character is still read as UTF-8 up to the cut, as the
        // expected text shows.
        QTest::newRow("utf-8 cut at the end")
            << QByteArray("1|08000|opera\xc3\xa7\xc3") << QStringLiteral("1|08000|operaç\u00c3");
        QTest::newRow("empty") << QByteArray("") << QString();
    }

    void answerText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(DriverSat::answer(bytes.constData()), text);
        // A null answer gives a null QString, unlike the empty row, which gives an empty one.
        QVERIFY(DriverSat::answer(nullptr).isNull());
    }

    void argumentsReachTheDriverAndUtf8Decodes()
    {
        const QByteArray accented = QStringLiteral("000009|08000|SAT em operação — ação concluída||").toUtf8();
        // Scripts one ConsultarSAT answer containing non-ASCII UTF-8.
        m_setNextAnswer("ConsultarSAT", accented.constData());
        DriverSat driver;
        driver.setDllName(QStringLiteral(ORVO_SIMULATOR_PATH));
        QCOMPARE(DriverSat::answer(driver.funcConsultarSAT(9)),
                 QStringLiteral("000009|08000|SAT em operação — ação concluída||"));
        // The scripted answer is used once; the next call answers normally for its own session.
        QCOMPARE(DriverSat::answer(driver.funcConsultarSAT(10)), QStringLiteral("000010|08000|SAT em operação||"));
    }

    void everyWrapperReachesItsExport()
    {
        DriverSat d;
        d.setDllName(QStringLiteral(ORVO_SIMULATOR_PATH));
        // Sessions run from 1 to 17 in list order, so answer i carries session i + 1.
        const QStringList answers = {
            DriverSat::answer(d.funcAtivarSAT(1, 1, "c", "c", 35)),
            DriverSat::answer(d.funcEnviarDadosVenda(2, "c", "<CFe/>")),
            DriverSat::answer(d.funcCancelarUltimaVenda(3, "c", "CFe", "<CFeCanc/>")),
            DriverSat::answer(d.funcConsultarSAT(4)),
            DriverSat::answer(d.funcTesteFimAFim(5, "c", "<CFe/>")),
            DriverSat::answer(d.funcConsultarStatusOperacional(6, "c")),
            DriverSat::answer(d.funcConsultarStatusOperacionalMFE(7, "c")),
            DriverSat::answer(d.funcConsultarNumeroSessao(8, "c", 999)),
            DriverSat::answer(d.funcConsultarUltimaSessaoFiscal(9, "c")),
            DriverSat::answer(d.funcConfigurarInterfaceDeRede(10, "c", "<config/>")),
            DriverSat::answer(d.funcConfigurarInterfaceDeRedeMFE(11, "c", "|||")),
            DriverSat::answer(d.funcAssociarAssinatura(12, "c", "0000", "sig")),
            DriverSat::answer(d.funcAtualizarSoftwareSAT(13, "c")),
            DriverSat::answer(d.funcExtrairLogs(14, "c")),
            DriverSat::answer(d.funcBloquearSAT(15, "c")),
            DriverSat::answer(d.funcDesbloquearSAT(16, "c")),
            DriverSat::answer(d.funcTrocarCodigoDeAtivacao(17, "c", 1, "n", "n")),
        };
        // The module is new and these arguments are mostly refused; what matters here is that each
        // wrapper reached its own export, which answers in its own family of return codes.
        const QStringList families = {"04", "06", "07", "08", "09", "10", "10", "11", "19",
                                      "12", "12", "13", "14", "15", "16", "17", "18"};
        // Example: i = 0 is AtivarSAT, and it must answer "000001" with a code like "04xxx".
        // ConsultarUltimaSessaoFiscal is the one whose family, 19, breaks the otherwise rising
        // order.
        for (int i = 0; i < answers.size(); ++i) {
            const QStringList fields = answers.at(i).split(QLatin1Char('|'));
            QCOMPARE(fields.value(0), QStringLiteral("%1").arg(i + 1, 6, 10, QLatin1Char('0')));
            QCOMPARE(fields.value(1).left(2), families.at(i));
            QCOMPARE(fields.value(1).size(), 5);
        }
    }

    // Each thread keeps the char* answer and reads it after yielding, while the other thread is
    // making calls. Its text must still be that call's answer.
    void answersStayReadableAcrossThreads()
    {
        std::atomic<int> mismatches{0};
        auto worker = [&mismatches](int base) {
            DriverSat driver;
            driver.setDllName(QStringLiteral(ORVO_SIMULATOR_PATH));
            for (int i = 0; i < 2000; ++i) {
                const int session = base + i;
                const char* raw = driver.funcConsultarSAT(session);
                // The session bases 100000 and 200000 give each thread six-digit sessions that do
                // not overlap, so an answer read by the wrong thread shows as a mismatch.
                const QString expected = QStringLiteral("%1|08000|").arg(session, 6, 10, QLatin1Char('0'));
                QThread::yieldCurrentThread();
                if (!DriverSat::answer(raw).startsWith(expected))
                    ++mismatches;
            }
        };
        QThread* a = QThread::create(worker, 100000);
        QThread* b = QThread::create(worker, 200000);
        a->start();
        b->start();
        // Both threads must finish 2000 calls each within 60 s. The threads are deleted only after
        // they have stopped.
        QVERIFY(a->wait(60000));
        QVERIFY(b->wait(60000));
        delete a;
        delete b;
        QCOMPARE(mismatches.load(), 0);
    }

private:
    OrvoTest::Profile m_profile;
    std::unique_ptr<OrvoTest::MessageCollector> m_messages;
    SetNextAnswer m_setNextAnswer = nullptr;
};

QTEST_GUILESS_MAIN(TestDriverSat)
#include "tst_driversat.moc"
