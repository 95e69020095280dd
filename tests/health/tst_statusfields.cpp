/*
 * Checks how StatusFields reads a status answer: memory sizes in any unit down to bytes,
 * date-times and dates in both the module's digit form and the window's form, and the split of the
 * alert code from the message. The four data-driven tests follow QtTest's pattern, where each
 * `_data` slot builds named rows and the test slot of the same name fetches one row per run. The
 * other two tests check that an answer reads the same whether taken raw by fromAnswer or from the
 * rows statusToJson renders, and that non-status, empty and non-row input are told apart.
 */
#include "fiscal/statusrender.h"
#include "health/statusfields.h"
#include "healthfixture.h"

#include <QtTest>

// Reading a status answer's fields back, raw or as the window shows them, and the figures in them.
class TestStatusFields : public QObject
{
    Q_OBJECT

private slots:
    void memoryInAnyUnit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("bytes"); // negative: cannot be read
        // Units are binary multiples, so "260 MB" must give 260 × 1048576 = 272629760 bytes.
        const double k = 1024.0, m = k * k, g = m * k;
        QTest::newRow("GB") << "4 GB" << 4 * g;
        QTest::newRow("MB") << "260 MB" << 260 * m;
        QTest::newRow("KB without blank") << "512KB" << 512 * k;
        QTest::newRow("Kbytes") << "926016 Kbytes" << 926016 * k;
        QTest::newRow("Mbytes, zero") << "0 Mbytes" << 0.0;
        QTest::newRow("Gbyte") << "1 Gbyte" << g;
        QTest::newRow("lower case") << "2 gb" << 2 * g;
        QTest::newRow("MiB") << "100 MiB" << 100 * m;
        QTest::newRow("bare bytes") << "123456" << 123456.0;
        QTest::newRow("bytes") << "2048 bytes" << 2048.0;
        // A comma counts as the decimal mark just like a point, so "3,5 GB" gives 3.5 × 1073741824
        // = 3758096384 bytes.
        QTest::newRow("decimal comma") << "3,5 GB" << 3.5 * g;
        QTest::newRow("decimal point") << "3.84 GB" << 3.84 * g;
        QTest::newRow("blanks around") << "  8 MB " << 8 * m;
        QTest::newRow("empty") << "" << -1.0;
        QTest::newRow("words") << "muito" << -1.0;
        QTest::newRow("unknown unit") << "4 XB" << -1.0;
        // A minus sign makes the text unreadable rather than giving a negative size.
        QTest::newRow("negative") << "-1 MB" << -1.0;
    }

    void memoryInAnyUnit()
    {
        QFETCH(QString, text);
        QFETCH(double, bytes);
        const std::optional<double> read = StatusFields::bytes(text);
        // Whether a value came back must match the sign of the expected column, so a rejected text
        // with an unexpected value fails here before any comparison of figures.
        QCOMPARE(read.has_value(), bytes >= 0);
        if (read)
            QCOMPARE(*read, bytes);
    }

    void dateTimes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("when");
        // Both forms are read as local time, so the expected moment must carry Qt::LocalTime to
        // compare equal.
        const QDateTime moment(QDate(2019, 1, 2), QTime(3, 4, 5), Qt::LocalTime);
        QTest::newRow("module's form") << "20190102030405" << moment;
        QTest::newRow("window's form") << "02/01/2019 03:04:05" << moment;
        QTest::newRow("in the future") << "20991231235959"
                                       << QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59), Qt::LocalTime);
        // An all-zero stamp means no moment and must give an invalid QDateTime, not the earliest
        // date.
        QTest::newRow("fourteen zeros") << "00000000000000" << QDateTime();
        QTest::newRow("not available") << notAvailable() << QDateTime();
        QTest::newRow("empty") << "" << QDateTime();
        // A day that does not exist must be rejected rather than rolled over into the next month.
        QTest::newRow("no such day") << "20190230000000" << QDateTime();
        QTest::newRow("letters") << "2019010203040x" << QDateTime();
    }

    void dateTimes()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, when);
        QCOMPARE(StatusFields::dateTime(text), when);
    }

    void dates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::newRow("module's form") << "20191231" << QDate(2019, 12, 31);
        QTest::newRow("window's form") << "31/12/2019" << QDate(2019, 12, 31);
        QTest::newRow("eight zeros") << "00000000" << QDate();
        QTest::newRow("empty") << "" << QDate();
        // Only the two listed forms are accepted; a dash-separated date is read as invalid.
        QTest::newRow("other form") << "2019-12-31" << QDate();
    }

    void dates()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QCOMPARE(StatusFields::date(text), date);
    }

    // The window judges the rows it shows, the command line the raw answer: both read the same.
    void rowsReadAsTheRawAnswer_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("SAT") << HealthFixture::answer();
        QTest::newRow("MF-e") << HealthFixture::answer({}, true);
        // Keeping sections 0 to 26 leaves a 27-field answer, so both readers must agree on a short
        // answer too.
        QTest::newRow("27 fields") << HealthFixture::answer().section(QLatin1Char('|'), 0, 26);
        QTest::newRow("zero dates") << HealthFixture::answer({{23, QStringLiteral("00000000000000")},
                                                              {24, QStringLiteral("00000000000000")},
                                                              {26, QStringLiteral("00000000")}});
        QTest::newRow("block in words") << HealthFixture::answer({{27, QStringLiteral("BLOQUEIO SEFAZ")}});
        // A busy reply carries an alert code in its third field, which shifts the message one
        // place along.
        QTest::newRow("busy with alert code") << "000412|10098|0000|SAT em processamento. Tente novamente.||";
        const QString networks = QStringLiteral("<?xml version=\"1.0\"?><config><tipoInter>ETHE</tipoInter>"
                                                "<tipoLan>DHCP</tipoLan></config>");
        // Network XML holds quotes and angle brackets, which must pass through the window's
        // rendering and back unchanged.
        QTest::newRow("MF-e with network XML") << HealthFixture::answer({{33, networks}, {34, networks}}, true);
    }

    void rowsReadAsTheRawAnswer()
    {
        QFETCH(QString, answer);
        const StatusFields raw = StatusFields::fromAnswer(answer);
        const StatusFields shown = StatusFields::fromRows(statusToJson(answer));
        QCOMPARE(shown.count(), raw.count());
        QCOMPARE(shown.alertCode(), raw.alertCode());
        QCOMPARE(shown.isMfe(), raw.isMfe());
        const QList<int> figures = {
            StatusFields::ReturnCode,     StatusFields::Message,        StatusFields::NetworkStatus,
            StatusFields::Battery,        StatusFields::MemoryTotal,    StatusFields::MemoryUsed,
            StatusFields::OperationState, StatusFields::Environment,    StatusFields::MfeBattery,
            StatusFields::Power,          StatusFields::CellularSignal, StatusFields::PendingCfe};
        // Plain figures and texts must match character for character.
        for (const int field : figures)
            QCOMPARE(shown.value(field), raw.value(field));
        // The window shows times in its own form, so times are compared after parsing rather than
        // as text.
        for (const int field :
             {StatusFields::CurrentTime, StatusFields::LastTransmission, StatusFields::LastCommunication})
            QCOMPARE(StatusFields::dateTime(shown.value(field)), StatusFields::dateTime(raw.value(field)));
        QCOMPARE(StatusFields::date(shown.value(StatusFields::CertificateExpiry)),
                 StatusFields::date(raw.value(StatusFields::CertificateExpiry)));
    }

    void alertCodeSetAside()
    {
        const StatusFields busy =
            StatusFields::fromAnswer(QStringLiteral("000412|10098|0000|SAT em processamento. Tente novamente.||"));
        // The alert code is held apart, so Message gives the text after it rather than the code.
        QCOMPARE(busy.alertCode(), QStringLiteral("0000"));
        QCOMPARE(busy.value(StatusFields::Message), QStringLiteral("SAT em processamento. Tente novamente."));
        // A busy reply has fields but is not a status answer.
        QVERIFY(!busy.isStatus());
        QVERIFY(StatusFields::fromAnswer(HealthFixture::answer()).isStatus());
        QVERIFY(StatusFields::fromAnswer(QString()).isEmpty());
        // Not rows at all: read as the answer it is.
        QCOMPARE(StatusFields::fromRows(QStringLiteral("000001|10001|Código de ativação inválido||"))
                     .value(StatusFields::ReturnCode),
                 QStringLiteral("10001"));
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestStatusFields)
#include "tst_statusfields.moc"
