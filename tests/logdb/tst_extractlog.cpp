/*
 * Tests ExtractLog, which builds a search from rows of filters (column, symbol, value) and emits
 * the matching log rows as a JSON array. The Log singleton is started once on an isolated profile
 * and shut down at the end. QtTest runs the slots in declaration order, and
 * emptyTableGivesEmptyArray inserts the four rows whose counts the later tests expect. search
 * turns one consult call into its result through a signal spy. fill sets every field of one filter
 * row and then runs the event loop.
 */
#include "logdb/extractlog.h"
#include "logdb/log.h"
#include "profile.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

// The search reads through the Log singleton, set up once on a temporary data folder.
class TestExtractLog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void emptyTableGivesEmptyArray();
    void noFilterGivesEveryRow();
    void filtersAreAnded();
    void valuesMatchedLiterally_data();
    void valuesMatchedLiterally();
    void rowsOutsideColumnsAndSymbolsGiveEmpty_data();
    void rowsOutsideColumnsAndSymbolsGiveEmpty();
    void indexBeyondLastRowChangesNothing();
    void repeatedTextForCurrentIndexEmitsOnce();
    void symbolChangeAppliedByEventLoop();

private:
    // search returns the array carried by the single result emission. If result fires any other
    // number of times, it returns a one-string array naming the count, so the comparison fails and
    // shows why.
    QJsonArray search(ExtractLog& extract);
    void fill(ExtractLog& extract, int row, const QString& column, const QString& symbol, const QString& value);
    OrvoTest::Profile m_profile;
};

void TestExtractLog::initTestCase()
{
    QVERIFY(m_profile.isValid());
    m_profile.isolate();
    Log::start();
}

void TestExtractLog::cleanupTestCase()
{
    Log::instance()->shutdown();
}

QJsonArray TestExtractLog::search(ExtractLog& extract)
{
    QSignalSpy spy(&extract, &ExtractLog::result);
    extract.consult();
    if (spy.count() != 1)
        return QJsonArray{QStringLiteral("result emitted %1 times").arg(spy.count())};
    return spy.at(0).at(0).toJsonArray();
}

void TestExtractLog::fill(ExtractLog& extract, int row, const QString& column, const QString& symbol,
                          const QString& value)
{
    // fill makes the row current before setting its fields.
    extract.setIndex(row);
    extract.setColumnName(row, column);
    extract.setSymbol(row, symbol);
    extract.setValue(row, value);
    QCoreApplication::processEvents(); // the symbol change is queued
}

void TestExtractLog::emptyTableGivesEmptyArray()
{
    ExtractLog extract;
    // With no filter and no rows, the result is an empty array. It stays empty after a type = ERRO
    // filter is added.
    QCOMPARE(search(extract), QJsonArray());
    extract.addFilter();
    fill(extract, 0, "type", "=", "ERRO");
    QCOMPARE(search(extract), QJsonArray());

    // Rows for the following cases.
    Log* log = Log::instance();
    // The four rows cover two types and two processes. The last row stores quotes and SQL text,
    // which valuesMatchedLiterally searches for.
    log->addExtrairLog("900004019", "20240101120000", "SAT", "ERRO", "falha de comunicação");
    log->addExtrairLog("900004019", "20240101120100", "SAT", "INFO", "ok");
    log->addExtrairLog("900004019", "20240101120200", "REDE", "ERRO", "sem rede");
    log->addExtrairLog("900004019", "20240101120300", "REDE", "INFO", "disse \"olá\"; DROP TABLE ExtrairLogsTable");
    // flush writes the rows before the next tests search.
    log->flush();
}

void TestExtractLog::noFilterGivesEveryRow()
{
    ExtractLog extract;
    const QJsonArray rows = search(extract);
    QCOMPARE(rows.size(), 4);
    const QJsonObject first = rows.at(0).toObject();
    QCOMPARE(first.value("serialnumber").toString(), QStringLiteral("900004019"));
    QCOMPARE(first.value("details").toString(), QStringLiteral("falha de comunicação"));
    // The first row returned is the first one inserted, with id 1.
    QCOMPARE(first.value("id").toInt(), 1);
}

void TestExtractLog::filtersAreAnded()
{
    ExtractLog extract;
    extract.addFilter();
    extract.addFilter();
    // type = ERRO matches two rows, and process <> SAT leaves one of them. After filter 1 is
    // removed, both ERRO rows come back.
    fill(extract, 0, "type", "=", "ERRO");
    fill(extract, 1, "process", "<>", "SAT");
    const QJsonArray rows = search(extract);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).toObject().value("details").toString(), QStringLiteral("sem rede"));

    extract.removeFilter(1);
    QCOMPARE(search(extract).size(), 2);
}

void TestExtractLog::valuesMatchedLiterally_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("rows");
    // Only the stored text matches itself. Each injection string matches nothing.
    QTest::newRow("quote and SQL stored in a row") << "disse \"olá\"; DROP TABLE ExtrairLogsTable" << 1;
    QTest::newRow("double-quote injection") << "x\" OR \"1\"=\"1" << 0;
    QTest::newRow("single-quote injection") << "x' OR '1'='1" << 0;
    QTest::newRow("statement injection") << "\"; DELETE FROM ExtrairLogsTable; --" << 0;
}

void TestExtractLog::valuesMatchedLiterally()
{
    QFETCH(QString, value);
    QFETCH(int, rows);
    ExtractLog extract;
    extract.addFilter();
    fill(extract, 0, "details", "=", value);
    QCOMPARE(search(extract).size(), rows);
    // A new ExtractLog with no filter still sees all four rows, so the search text changed nothing
    // in the table.
    ExtractLog all; // nothing was changed by the text
    QCOMPARE(search(all).size(), 4);
}

void TestExtractLog::rowsOutsideColumnsAndSymbolsGiveEmpty_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("symbol");
    // This row is left blank because the test skips fill when both fields are empty.
    QTest::newRow("never filled") << ""
                                  << "";
    QTest::newRow("unknown column") << "nome"
                                    << "=";
    QTest::newRow("column with SQL") << "type = type OR 1"
                                     << "=";
    QTest::newRow("LIKE is no symbol") << "type"
                                       << "LIKE";
    QTest::newRow("symbol with SQL") << "type"
                                     << "= type OR type =";
    QTest::newRow("column of another table") << "lv_log"
                                             << "=";
}

void TestExtractLog::rowsOutsideColumnsAndSymbolsGiveEmpty()
{
    QFETCH(QString, column);
    QFETCH(QString, symbol);
    ExtractLog extract;
    extract.addFilter();
    extract.addFilter();
    // The first filter alone would match two rows. Any bad second row must make the whole search
    // empty.
    fill(extract, 0, "type", "=", "ERRO");
    if (!column.isEmpty() || !symbol.isEmpty())
        fill(extract, 1, column, symbol, "ERRO");
    QCOMPARE(search(extract), QJsonArray());
}

void TestExtractLog::indexBeyondLastRowChangesNothing()
{
    ExtractLog extract;
    extract.addFilter();
    fill(extract, 0, "type", "=", "ERRO");
    const QJsonArray before = extract.filters();
    // With one filter, index 1, index 5 and -1 are all out of range. The removes and fills are
    // ignored, and the search still returns the two ERRO rows.
    extract.removeFilter(1);
    extract.removeFilter(-1);
    fill(extract, 1, "process", "<", "SAT");
    fill(extract, 5, "process", "<", "SAT");
    QCOMPARE(extract.filters(), before);
    QCOMPARE(search(extract).size(), 2);
}

void TestExtractLog::repeatedTextForCurrentIndexEmitsOnce()
{
    ExtractLog extract;
    extract.addFilter();
    QSignalSpy columns(&extract, &ExtractLog::columnNameChanged);
    QSignalSpy values(&extract, &ExtractLog::valueChanged);
    QSignalSpy indexes(&extract, &ExtractLog::indexChanged);
    // After addFilter the index is already 0, so this call emits no indexChanged.
    extract.setIndex(0);
    extract.setColumnName(0, "type");
    extract.setColumnName(0, "type");
    extract.setValue(0, "ERRO");
    extract.setValue(0, "ERRO");
    QCOMPARE(columns.count(), 1);
    QCOMPARE(values.count(), 1);
    QCOMPARE(indexes.count(), 0);
    // indexChanged fires once even though only row 0 exists. The repeated call emits nothing.
    extract.setIndex(1);
    extract.setIndex(1);
    QCOMPARE(indexes.count(), 1);
    // Repeated text is suppressed only for the current index. Row 0 is no longer current here, so
    // the same "type" emits again.
    extract.setColumnName(0, "type"); // another row than the current one
    QCOMPARE(columns.count(), 2);
}

void TestExtractLog::symbolChangeAppliedByEventLoop()
{
    ExtractLog extract;
    extract.addFilter();
    extract.setSymbol(0, ">=");
    // The new symbol is not visible until the event loop runs.
    QCOMPARE(extract.filters().at(0).toObject().value("symbol").toString(), QString());
    QCoreApplication::processEvents();
    QCOMPARE(extract.filters().at(0).toObject().value("symbol").toString(), QStringLiteral(">="));
}

QTEST_GUILESS_MAIN(TestExtractLog)
#include "tst_extractlog.moc"
