/*
 * Checks the header bar's module indicators, state badge and notifications against the substitute
 * driver, inside a sandboxed profile. initTestCase loads the simulator and points one shared
 * Settings object at it, and FiscalModule::followDriverPath makes the static driver path follow
 * that object. init resets the simulator and restores the state and serial number before every
 * slot. The slots change m_settings and the global driver path, so any slot that alters the path
 * must put it back for the slots that follow.
 */
#include "fiscal/fiscalmodule.h"
#include "process/identity.h"
#include "settings/settings.h"
#include "ui/headerbarcontroller.h"
#include "orvotest.h"
#include "profile.h"

#include <QtTest>

namespace {
// Full state name as the settings store it; once the module has answered, the header shows it as
// the badge "SP".
const QString kSp = QStringLiteral("35 - SP - SÃO PAULO");
} // namespace

// The header's indicators as the module's answers set them, and its checks through the
// substitute driver, in a sandboxed profile.
class TestHeaderBarController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void answerSetsTheIndicator_data();
    void answerSetsTheIndicator();
    void stateIsExplainedUntilKnown();
    void oneCheckAtATime();
    void driverPathFollowsTheSettings();

private:
    OrvoTest::Profile m_profile;
    OrvoTest::Simulator m_simulator;
    Settings* m_settings = nullptr;
};

// Order matters: the profile is isolated before anything writes settings or logs, and the
// simulator must load before its path is given to Settings and FiscalModule.
void TestHeaderBarController::initTestCase()
{
    QVERIFY(m_profile.isValid());
    m_profile.isolate();
    QVERIFY2(m_simulator.load(), qPrintable(m_simulator.errorString()));
    OrvoTest::startLog();
    m_settings = new Settings(this);
    m_settings->setDllPath(QStringLiteral(ORVO_SIMULATOR_PATH));
    FiscalModule::followDriverPath(m_settings);
}

void TestHeaderBarController::cleanupTestCase()
{
    QVERIFY(OrvoTest::stopLog());
}

// Each slot starts from a simulator with no queued delays or answers and from the same state and
// serial, whatever the previous slot changed.
void TestHeaderBarController::init()
{
    m_simulator.reset();
    m_settings->setUfName(kSp);
    m_settings->setSerialNumber(QStringLiteral("900004019-19"));
}

// Each answer after one that found the module.
void TestHeaderBarController::answerSetsTheIndicator_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<bool>("answering");
    QTest::addColumn<QString>("told");
    // The told text joins the serial from the settings, the payload's third field and, in
    // brackets, its second field.
    QTest::newRow("SAT") << "000002|08000|SAT em operação||" << true << "Módulo 900004019-19: SAT em operação (08000)";
    QTest::newRow("MFE") << "000002|08000|MFE em operação||" << true << "Módulo 900004019-19: MFE em operação (08000)";
    QTest::newRow("time-out wins over the kind")
        << "000002|EEEEE|SAT TIMEOUT" << false << "Módulo 900004019-19: SAT TIMEOUT (EEEEE)";
    // A bare TIMEOUT text replaces the usual wording with a fixed phrase and switches the
    // indicator off.
    QTest::newRow("time-out") << "000002|EEEEE|TIMEOUT|" << false << "Módulo 900004019-19: não respondeu a tempo";
    // An answer that is neither a known kind nor a time-out leaves the indicator as the earlier
    // answer set it, here true.
    QTest::newRow("neither keeps the last word")
        << "000002|08099|Erro desconhecido||" << true << "Módulo 900004019-19: Erro desconhecido (08099)";
}

void TestHeaderBarController::answerSetsTheIndicator()
{
    QFETCH(QString, payload);
    QFETCH(bool, answering);
    QFETCH(QString, told);

    HeaderBarController header;
    header.setSettings(m_settings);
    QCOMPARE(header.moduleAnswering(), false);
    // A first answer switches the indicator on, so each row shows what a later answer does to an
    // indicator that is already on.
    header.takeAnswer(QStringLiteral("000001|08000|SAT em operação||"));
    QCOMPARE(header.moduleAnswering(), true);

    // The spy is created after the first answer, so only the notification for the row's payload is
    // counted.
    QSignalSpy notification(&header, &HeaderBarController::notification);
    header.takeAnswer(payload);
    QCOMPARE(header.moduleAnswering(), answering);
    QCOMPARE(header.answered(), true);
    QCOMPARE(header.ufBadge(), QStringLiteral("SP"));
    QCOMPARE(notification.count(), 1);
    QCOMPARE(notification.at(0).at(0).toString(), Identity::application());
    QCOMPARE(notification.at(0).at(1).toString(), told);
}

void TestHeaderBarController::stateIsExplainedUntilKnown()
{
    HeaderBarController header;
    // The spy exists before setSettings, but clear() below discards whatever setSettings emitted,
    // so only the change caused by emptying the state is counted.
    QSignalSpy changed(&header, &HeaderBarController::unknownStateChanged);
    header.setSettings(m_settings);
    // Before any answer the badge is "?" and the explanation says the first query has not happened
    // yet.
    QCOMPARE(header.ufBadge(), QStringLiteral("?"));
    QVERIFY2(header.unknownState().contains(QStringLiteral("primeira consulta")), qPrintable(header.unknownState()));

    changed.clear();
    m_settings->setUfName(QString());
    QCOMPARE(changed.count(), 1);
    QVERIFY2(header.unknownState().contains(QStringLiteral("não foi escolhido")), qPrintable(header.unknownState()));

    // An answer with no state chosen still leaves it unknown.
    header.takeAnswer(QStringLiteral("000001|08000|SAT em operação||"));
    QCOMPARE(header.ufBadge(), QStringLiteral("?"));
    QVERIFY(!header.unknownState().isEmpty());

    // Choosing the state again is not enough on its own; the badge only fills in after the next
    // answer.
    m_settings->setUfName(kSp);
    header.takeAnswer(QStringLiteral("000002|08000|SAT em operação||"));
    QCOMPARE(header.ufBadge(), QStringLiteral("SP"));
    QCOMPARE(header.unknownState(), QString());
}

// A module that takes its time is asked once, however often the window asks again meanwhile.
void TestHeaderBarController::oneCheckAtATime()
{
    HeaderBarController header;
    header.setSettings(m_settings);
    QCOMPARE(header.module()->objectName(), QStringLiteral("headerControl"));
    QSignalSpy sent(header.module(), &FiscalModule::requestTx);
    QSignalSpy received(header.module(), &FiscalModule::received);
    // The 800 ms delay keeps the first consult pending while the second and third are made, so
    // those two must be dropped rather than queued.
    m_simulator.setNextDelay(QStringLiteral("ConsultarSAT"), 800);

    header.consult();
    QVERIFY(header.consulting());
    header.consult();
    header.consult();
    QVERIFY(received.wait(15000));
    QCOMPARE(header.consulting(), false);
    QCOMPARE(header.moduleAnswering(), true);
    QCOMPARE(m_simulator.lastCall().section(QLatin1Char('|'), 0, 0), QStringLiteral("ConsultarSAT"));
    // Waits up to 200 ms for the sent count to settle at 1, then received shows that only one
    // answer came back for three consult calls.
    QTRY_COMPARE_WITH_TIMEOUT(sent.count(), 1, 200);
    QCOMPARE(received.count(), 1);

    // Once answered, the next check goes out.
    header.consult();
    QVERIFY(received.wait(15000));
    QCOMPARE(received.count(), 2);
}

// The settings name the driver for every module of the program, as the technician changes them.
void TestHeaderBarController::driverPathFollowsTheSettings()
{
    // Nothing in the shown code creates this library file, so a consult through it ends with the
    // indicator off.
    const QString other = m_profile.filePath(QStringLiteral("outro/libsat.so"));
    m_settings->setDllPath(other);
    QCOMPARE(FiscalModule::dllPath(), other);

    HeaderBarController header;
    header.setSettings(m_settings);
    QSignalSpy received(header.module(), &FiscalModule::received);
    header.consult();
    QVERIFY(received.wait(15000));
    QCOMPARE(header.moduleAnswering(), false);

    // The real simulator path is restored because m_settings and the static driver path are shared
    // with every other slot.
    m_settings->setDllPath(QStringLiteral(ORVO_SIMULATOR_PATH));
    QCOMPARE(FiscalModule::dllPath(), QStringLiteral(ORVO_SIMULATOR_PATH));
    header.consult();
    QVERIFY(received.wait(15000));
    QCOMPARE(header.moduleAnswering(), true);
}

// Runs without a GUI application object; the header controller needs only the event loop.
QTEST_GUILESS_MAIN(TestHeaderBarController)
#include "tst_headerbarcontroller.moc"
