/*
 * Drives the log page's controller without its page: extracted records reach the table, and the
 * rows shown are sorted, filtered by keyword and saved to a file. Each slot builds its own
 * LogViewController and fills sourceModel() directly or through the simulator, then reads results
 * through proxyModel(), tableModel() and the saved signal. The profile is isolated once for the
 * whole class. cleanupTestCase waits for the module's thread pool before shutting the log down, so
 * that no extraction still running writes to a log that is gone.
 */
#include "fiscal/fiscalmodule.h"
#include "models/logcolumnsmodel.h"
#include "models/logtablemodel.h"
#include "models/sortfilterproxymodel.h"
#include "settings/settings.h"
#include "ui/fileio.h"
#include "ui/logviewcontroller.h"
#include "orvotest.h"
#include "profile.h"
#include "smalldisk.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QtTest>

namespace {
// Builds a LogRecord from the five text fields the tests set; any other fields keep their
// defaults.
LogRecord record(const QString& serial, const QString& when, const QString& process, const QString& type,
                 const QString& details)
{
    LogRecord r;
    r.serialnumber = serial;
    r.datetime = when;
    r.process = process;
    r.type = type;
    r.details = details;
    return r;
}

// Returns an empty array when the file cannot be opened, so comparing a missing file with an empty
// one also succeeds.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// The log page's controller without its page: the records of an extraction reach the table, the
// shown rows are sorted, narrowed and saved as the page has always saved them.
class TestLogViewController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void savedFileIsTheOldTextByteForByte();
    void answerMessage_data();
    void answerMessage();
    void columnsShowTheirRoles();
    void sortAndKeyword();
    void saveFolderIsRemembered();
    void fullDiskKeepsTheEarlierLog_data();
    void fullDiskKeepsTheEarlierLog();
    void extractionFillsTheTableInC();

private:
    OrvoTest::Profile m_profile;
};

void TestLogViewController::initTestCase()
{
    QVERIFY(m_profile.isValid());
    m_profile.isolate();
    OrvoTest::startLog();
}

void TestLogViewController::cleanupTestCase()
{
    // Up to 10 s for pending module work, such as the extraction below, before the log is shut
    // down.
    FiscalModule::pool()->waitForDone(10000);
    Log::instance()->shutdown();
}

// The file the page wrote before, through one big text and FileIO, is the file written now row
// by row: accents, a "|" inside a text, characters outside the basic plane, a CR, empty values,
// and enough rows to span several chunks.
void TestLogViewController::savedFileIsTheOldTextByteForByte()
{
    LogViewController controller;
    LogRecords rows;
    rows << record(QStringLiteral("900004019"), QStringLiteral("02/01/2019 03:04:05"), QStringLiteral("MFE-AC"),
                   QStringLiteral("info"), QStringLiteral("Monitor [tempo|01h00m00s] comunicação"))
         << record(QStringLiteral("900004019"), QString(), QString(), QString(), QString())
         << record(QStringLiteral("900004019"), QStringLiteral("03/01/2019 00:00:00"), QStringLiteral("SEFAZ"),
                   QStringLiteral("erro"), QStringLiteral("emoji \U0001F600 e fim\r"));
    // 5000 rows: the seconds cycle through 00..59 with zero padding, and the details gain i % 97
    // trailing x's, so row lengths vary from 0 to 96 extra characters and the file spans many
    // write chunks.
    for (int i = 0; i < 5000; ++i)
        rows << record(QStringLiteral("900004019"),
                       QStringLiteral("04/01/2019 10:00:%1").arg(i % 60, 2, 10, QChar('0')), QStringLiteral("AC-MFE"),
                       QStringLiteral("info"),
                       QStringLiteral("Linha %1 ção ").arg(i) + QString(i % 97, QLatin1Char('x')));
    controller.sourceModel()->appendRecords(rows);
    // Sorting by column 4 and filtering by "ção" make the saved order and row set differ from the
    // insertion order. Every generated row and the first record contain "ção", so more than 4000
    // rows remain shown.
    controller.setSortColumn(4);
    controller.applyKeyword(QStringLiteral("ção"));
    QVERIFY(controller.proxyModel()->count() > 4000);

    // Reference file written in one piece through FileIO, from the proxy's rows joined with "|"
    // between fields and "\n" between rows, in this role order.
    const QString old = m_profile.path() + QStringLiteral("/old.txt");
    FileIO fileIO;
    fileIO.setPath(old);
    const QStringList roles = {QStringLiteral("serialnumber"), QStringLiteral("datetime"), QStringLiteral("process"),
                               QStringLiteral("type"), QStringLiteral("details")};
    QVERIFY(fileIO.write(controller.proxyModel()->rowsText(roles, QStringLiteral("|"), QStringLiteral("\n"))));

    // The folder "novo" does not exist yet, so save() has to produce the folder as well as the
    // file.
    controller.setSaveFolder(m_profile.path() + QStringLiteral("/novo"));
    QSignalSpy saved(&controller, &LogViewController::saved);
    QVERIFY(controller.save());
    QCOMPARE(saved.count(), 1);
    // The second argument of saved is the written path; the file is named after the records'
    // serial number.
    const QString path = saved.first().at(1).toString();
    QCOMPARE(path, m_profile.path() + QStringLiteral("/novo/900004019.txt"));
    QVERIFY(controller.saveMessage().contains(path));
    QCOMPARE(readAll(path), readAll(old));
    // Over 100000 bytes confirms that the comparison covered the many-chunk case and not a
    // trivially small file.
    QVERIFY(readAll(path).size() > 100000);
}

void TestLogViewController::answerMessage_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("message");
    // The message is the payload's third field; any fields after it, such as the encoded log, are
    // ignored.
    QTest::newRow("log") << QStringLiteral("000001|15000|Transferência completa|||QUJD")
                         << QStringLiteral("Transferência completa");
    QTest::newRow("three fields") << QStringLiteral("000001|15001|Código inválido")
                                  << QStringLiteral("Código inválido");
    QTest::newRow("time-out") << QStringLiteral("000002|EEEEE|TIMEOUT") << QStringLiteral("TIMEOUT");
    // With fewer than three fields, or no payload at all, there is no message and an empty string
    // comes back.
    QTest::newRow("two fields") << QStringLiteral("000001|15000") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestLogViewController::answerMessage()
{
    QFETCH(QString, payload);
    QFETCH(QString, message);
    QCOMPARE(LogViewController::answerMessage(payload), message);
}

void TestLogViewController::columnsShowTheirRoles()
{
    LogViewController controller;
    // The tester checks the model's consistency after every change below and reports any breach as
    // a QtTest failure.
    QAbstractItemModelTester tester(controller.tableModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    controller.setColumnTitles({QStringLiteral("Data/Hora"), QStringLiteral("Número de série"),
                                QStringLiteral("Processo"), QStringLiteral("Tipo"), QStringLiteral("Descrição")});
    controller.sourceModel()->appendRecords(
        {record(QStringLiteral("111"), QStringLiteral("02/01/2019 03:04:05"), QStringLiteral("SAT"),
                QStringLiteral("INFO"), QStringLiteral("a"))});
    LogColumnsModel* columns = controller.tableModel();
    QCOMPARE(columns->columnCount(), 5);
    QCOMPARE(columns->rowCount(), 1);
    QStringList shown;
    for (int c = 0; c < 5; ++c)
        shown << columns->data(columns->index(0, c)).toString();
    // The columns show the date and time before the serial number, so column order is not the
    // order of the record's fields.
    QCOMPARE(shown, QStringList({QStringLiteral("02/01/2019 03:04:05"), QStringLiteral("111"), QStringLiteral("SAT"),
                                 QStringLiteral("INFO"), QStringLiteral("a")}));
    QCOMPARE(columns->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Número de série"));
    // clear() empties the table that the columns model presents, and the tester watches that
    // removal too.
    controller.clear();
    QCOMPARE(columns->rowCount(), 0);
}

void TestLogViewController::sortAndKeyword()
{
    LogViewController controller;
    controller.sourceModel()->appendRecords({record(QStringLiteral("1"), QStringLiteral("02/01/2019 03:04:05"),
                                                    QStringLiteral("SAT"), QString(), QStringLiteral("x[a]y")),
                                             record(QStringLiteral("2"), QStringLiteral("01/02/2018 10:00:00"),
                                                    QStringLiteral("REDE"), QString(), QStringLiteral("abc")),
                                             record(QStringLiteral("3"), QStringLiteral("31/12/2019 00:00:00"),
                                                    QStringLiteral("CSE"), QString(), QStringLiteral("ABD"))});
    SortFilterProxyModel* proxy = controller.proxyModel();
    auto serials = [proxy]() {
        QString text;
        for (int row = 0; row < proxy->rowCount(); ++row)
            text += proxy->data(proxy->index(row, 0), LogTableModel::SerialNumberRole).toString();
        return text;
    };
    // By date, not by day of the month.
    QCOMPARE(serials(), QStringLiteral("213"));
    // Selects the row holding serial 2, which is the earliest date, to check that the selection
    // follows the record when the order changes.
    controller.setSelectedRow(0);
    QSignalSpy order(&controller, &LogViewController::sortOrderChanged);
    // Sorting again by the current column flips it to descending: 31/12/2019, 02/01/2019,
    // 01/02/2018 gives "312", and the selected record moves to row 2.
    controller.sortBy(0);
    QCOMPARE(order.count(), 1);
    QCOMPARE(serials(), QStringLiteral("312"));
    QCOMPARE(controller.selectedRow(), 2);
    // Processes in descending order are SAT, REDE, CSE, which gives "123".
    controller.sortBy(2);
    QCOMPARE(controller.sortColumn(), 2);
    // The order stays as it was: descending.
    QCOMPARE(serials(), QStringLiteral("123"));

    controller.applyKeyword(QStringLiteral("[a]"));
    // The keyword is searched anywhere in the text, so it is wrapped in "*", and each bracket is
    // put inside brackets so that it matches literally instead of opening a character set.
    QCOMPARE(proxy->filterString(), QStringLiteral("*[[]a[]]*"));
    QCOMPARE(serials(), QStringLiteral("1"));
    controller.applyKeyword(QStringLiteral("ab"));
    // The match ignores case: "abc" and "ABD" both contain "ab", while "x[a]y" does not.
    QCOMPARE(serials(), QStringLiteral("23"));
    // A shorter keyword the filter holds changes nothing; only an empty one widens it.
    controller.applyKeyword(QStringLiteral("a"));
    QCOMPARE(serials(), QStringLiteral("23"));
    controller.applyKeyword(QString());
    // The empty keyword shows all three rows again, in the descending process order still in
    // force.
    QCOMPARE(serials(), QStringLiteral("123"));
}

void TestLogViewController::saveFolderIsRemembered()
{
    const QString folder = m_profile.path() + QStringLiteral("/escolhida");
    {
        LogViewController controller;
        QSignalSpy changed(&controller, &LogViewController::saveFolderChanged);
        // The folder is given as a file URL; saveFolder() returns it as a local path and
        // saveFolderUrl() returns it as a URL.
        controller.setSaveFolder(QUrl::fromLocalFile(folder).toString());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(controller.saveFolder(), folder);
        QCOMPARE(controller.saveFolderUrl(), QUrl::fromLocalFile(folder));
    }
    // A new controller made after the first one is destroyed reads the same folder back, so the
    // choice outlives the controller that made it.
    LogViewController again;
    QCOMPARE(again.saveFolder(), folder);
}

void TestLogViewController::fullDiskKeepsTheEarlierLog_data()
{
    QTest::addColumn<bool>("filled");
    QTest::newRow("a bigger log than the room left") << false;
    QTest::newRow("no room at all") << true;
}

// "Salvar Log" on a disk that cannot take the new file: the good log saved earlier stays whole,
// nothing half-written is left beside it, and the page is told the save failed and where.
void TestLogViewController::fullDiskKeepsTheEarlierLog()
{
    QFETCH(bool, filled);
    // Skips rather than fails where the small disk cannot be mounted, and reports why.
    SmallDisk disk(128);
    if (!disk.mounted())
        QSKIP(qPrintable(disk.why()));

    // Each row carries 60 x's plus its text, so 600 rows give a first log above 50 KiB.
    const auto rowsOf = [](int count) {
        LogRecords rows;
        for (int i = 0; i < count; ++i)
            rows << record(QStringLiteral("900004019"), QStringLiteral("04/01/2019 10:00:00"), QStringLiteral("AC-MFE"),
                           QStringLiteral("info"),
                           QStringLiteral("Linha %1 comunicação ").arg(i) + QString(60, QLatin1Char('x')));
        return rows;
    };
    LogViewController controller;
    controller.setSaveFolder(disk.path());
    controller.sourceModel()->appendRecords(rowsOf(600));
    QVERIFY(controller.save());
    const QString path = disk.filePath(QStringLiteral("900004019.txt"));
    const QByteArray good = readAll(path);
    QVERIFY(good.size() > 50 * 1024);

    // Appending 900 rows makes the next file 1500 rows long, bigger than the room left. The "no
    // room at all" row also fills the disk first.
    controller.sourceModel()->appendRecords(rowsOf(900));
    if (filled)
        disk.fill();
    QSignalSpy saved(&controller, &LogViewController::saved);
    // A failed save returns false, emits saved once with false, sets saveFailed and names the
    // target file in native separators in the message.
    QVERIFY(!controller.save());
    QCOMPARE(saved.count(), 1);
    QCOMPARE(saved.first().at(0).toBool(), false);
    QVERIFY(controller.saveFailed());
    QVERIFY2(controller.saveMessage().contains(QStringLiteral("Não foi possível gravar")),
             qPrintable(controller.saveMessage()));
    QVERIFY(controller.saveMessage().contains(QDir::toNativeSeparators(path)));

    QCOMPARE(readAll(path), good);
    // The listing comes after free() and includes hidden files, so any partial or temporary file
    // the failed save left behind would show up next to the log.
    disk.free();
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("900004019.txt")}));
}

void TestLogViewController::extractionFillsTheTableInC()
{
    OrvoTest::Simulator simulator;
    QVERIFY2(simulator.load(), qPrintable(simulator.errorString()));
    Settings settings;
    settings.setDllPath(QStringLiteral(ORVO_SIMULATOR_PATH));
    settings.setSerialNumber(QStringLiteral("900004019"));
    // Two lines of four "|"-separated fields, sent base64-encoded as the answer's sixth field.
    const QByteArray log = "20190102030405|SAT|INFO|inicio\n20190102030406|REDE|ERRO|falha";
    simulator.setNextAnswer(QStringLiteral("ExtrairLogs"), "000001|15000|Transferência completa|||" + log.toBase64());

    LogViewController controller;
    controller.setSettings(&settings);
    // A placeholder row that extract() must clear at once, since the count is 0 before the answer
    // arrives.
    controller.sourceModel()->appendRecords({record(QStringLiteral("1"), QString(), QString(), QString(), QString())});
    QSignalSpy received(controller.module(), &FiscalModule::received);
    controller.extract();
    QVERIFY(controller.extracting());
    QCOMPARE(controller.sourceModel()->count(), 0);
    QVERIFY(received.wait(20000));
    QVERIFY(!controller.extracting());
    // Both the send and receive flags stay set after the answer, so the page can show that the
    // exchange happened.
    QVERIFY(controller.requestTx());
    QVERIFY(controller.requestRx());
    QCOMPARE(controller.result(), QStringLiteral("Transferência completa"));
    QCOMPARE(controller.progress(), 1.0);
    // Each line of the decoded log becomes one record. The serial number comes from the settings,
    // not from the log text, which has no serial field.
    QCOMPARE(controller.sourceModel()->count(), 2);
    QCOMPARE(controller.sourceModel()->record(1).details, QStringLiteral("falha"));
    QCOMPARE(controller.sourceModel()->record(0).serialnumber, QStringLiteral("900004019"));
    // Not activated: the placeholder code went to the module.
    QVERIFY2(simulator.lastCall().startsWith(QStringLiteral("ExtrairLogs|")), qPrintable(simulator.lastCall()));
    QVERIFY2(simulator.lastCall().contains(QStringLiteral("73519246")), qPrintable(simulator.lastCall()));
}

// Uses a full application object, unlike the header test.
QTEST_MAIN(TestLogViewController)
#include "tst_logviewcontroller.moc"
