// How the substitute driver reads its faults and profiles: the items, their limits, and the
// function an item is meant for.
#include "faults.h"

#include <QtTest>

class TestFaultPlan : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("function");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("busyCalls");
        QTest::addColumn<QStringList>("flags");
        const QString ativar = QStringLiteral("AtivarSAT");
        const QString consultar = QStringLiteral("ConsultarSAT");
        // slow-activation with no value means 40 s, and only for AtivarSAT.
        QTest::newRow("activation takes 40 s") << "slow-activation" << ativar << 40000 << 0 << QStringList();
        QTest::newRow("only the activation") << "slow-activation" << consultar << 0 << 0 << QStringList();
        // The value is in seconds: 2 becomes 2000 ms.
        QTest::newRow("activation in seconds") << "slow-activation=2" << ativar << 2000 << 0 << QStringList();
        // With both delay and slow-activation set, the larger of the two, 50000 ms, is kept.
        QTest::newRow("the longer delay wins")
            << "delay=50000, slow-activation=3" << ativar << 50000 << 0 << QStringList();
        // Any larger value is capped at 600000 ms.
        QTest::newRow("activation bounded") << "slow-activation=999999" << ativar << 600000 << 0 << QStringList();
        QTest::newRow("busy") << "busy=3" << consultar << 0 << 3 << QStringList();
        // busy with no number, or with one that is not a number, gives no busy calls.
        QTest::newRow("busy without a count") << "busy, busy=x" << consultar << 0 << 0 << QStringList();
        // A name after "@" limits the item to that function, so ConsultarSAT is not busy.
        QTest::newRow("busy for another function") << "busy=3@AtivarSAT" << consultar << 0 << 0 << QStringList();
        QTest::newRow("every answer profile")
            << "cp1252 status27 state-text memory-units zero-dates" << consultar << 0 << 0
            << QStringList{"cp1252", "status27", "state-text", "memory-units", "zero-dates"};
        // Items may be split by spaces, commas or line breaks; names ignore case, and "#" starts a
        // comment that runs to the end of the line.
        QTest::newRow("every log profile, upper case, one a line")
            << "# an MF-e in the field\nLOG-PIPES\nlog-wrapped\nlog-cut-utf8 # cut characters\nlog-crlf\n"
            << consultar << 0 << 0 << QStringList{"log-pipes", "log-wrapped", "log-cut-utf8", "log-crlf"};
        QTest::newRow("commented out") << "# cp1252" << consultar << 0 << 0 << QStringList();
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QString, function);
        QFETCH(int, delayMs);
        QFETCH(int, busyCalls);
        QFETCH(QStringList, flags);
        const FaultPlan plan = FaultPlan::parse(text, function);
        QCOMPARE(plan.delayMs, delayMs);
        QCOMPARE(plan.busyCalls, busyCalls);
        QStringList on;
        // Turns the flag fields into names in one fixed order, so a single list comparison covers
        // all nine flags.
        const QList<QPair<const char*, bool>> all = {
            {"cp1252", plan.windows1252},       {"status27", plan.status27},       {"state-text", plan.stateText},
            {"memory-units", plan.memoryUnits}, {"zero-dates", plan.zeroDates},    {"log-pipes", plan.logPipes},
            {"log-wrapped", plan.logWrapped},   {"log-cut-utf8", plan.logCutUtf8}, {"log-crlf", plan.logCrLf}};
        for (const auto& flag : all)
            if (flag.second)
                on << QString::fromLatin1(flag.first);
        QCOMPARE(on, flags);
    }

    // The answer as a maker's Windows-1252 library gives it: what the code page lacks becomes "?".
    void windows1252()
    {
        FaultPlan plan;
        plan.windows1252 = true;
        // Each accented character becomes its single code-page byte, and the last character, which
        // the page lacks, becomes "?".
        QCOMPARE(plan.spoil(QByteArrayLiteral("000001|08000|SAT em opera\xC3\xA7\xC3\xA3o|\xE2\x82\xAC|\xE2\x9C\x93")),
                 QByteArrayLiteral("000001|08000|SAT em opera\xE7\xE3o|\x80|?"));
        // malformed spoils the answer so that no "|" separator is left in it.
        plan.malformed = true;
        QVERIFY(!plan.spoil(QByteArrayLiteral("000001|08000|SAT em opera\xC3\xA7\xC3\xA3o||")).contains('|'));
    }
};

// A QCoreApplication without GUI is enough here.
QTEST_GUILESS_MAIN(TestFaultPlan)
#include "tst_faultplan.moc"
