/*
 * Tests the three ways LogTableModel takes rows: LogRecords batches, single JSON objects and JSON
 * arrays. It also tests the signals the model sends, with QAbstractItemModelTester checking every
 * notification. Rows from every source read back through roles and through get(), which gives each
 * field as text.
 */
#include "models/logtablemodel.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

class TestLogTableModel : public QObject
{
    Q_OBJECT

private slots:
    void rowsFromEverySource();
    void notifiesEveryChange();
};

// Rows come from the module's log in batches, from the page one object at a time, and from a
// search of the stored log as an array with numbers: all read back as text, in order.
void TestLogTableModel::rowsFromEverySource()
{
    LogTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    LogRecord first;
    first.serialnumber = QStringLiteral("900004019");
    first.datetime = QStringLiteral("02/01/2019 03:04:05");
    first.details = QStringLiteral("Monitor [tempo|01h00m00s]");
    // Two records go in, the second default-built; with the one object and the one array row
    // below, the count is 2 + 1 + 1 = 4.
    model.appendRecords(LogRecords{first, LogRecord()});
    model.append(QJsonObject{{"process", "SAT"}, {"type", "INFO"}, {"unknown", "ignored"}});
    model.appendRows(
        QJsonArray{QJsonObject{{"id", 7}, {"seq", 1.5}, {"details", "do banco"}, {"datetime", QJsonValue()}}});

    QCOMPARE(model.count(), 4);
    QCOMPARE(model.data(model.index(0), LogTableModel::DetailsRole).toString(), first.details);
    // For row 0, DisplayRole gives the same text as DetailsRole.
    QCOMPARE(model.data(model.index(0), Qt::DisplayRole).toString(), first.details);
    QCOMPARE(model.data(model.index(2), LogTableModel::ProcessRole).toString(), QStringLiteral("SAT"));
    const QJsonObject stored = model.get(3);
    // Numbers come back as text ("7", "1.5"), and a null datetime comes back as an empty string.
    QCOMPARE(stored.value(QStringLiteral("id")).toString(), QStringLiteral("7"));
    QCOMPARE(stored.value(QStringLiteral("seq")).toString(), QStringLiteral("1.5"));
    QCOMPARE(stored.value(QStringLiteral("datetime")).toString(), QString());
    QCOMPARE(stored.value(QStringLiteral("details")).toString(), QStringLiteral("do banco"));
    // The object holds seven keys, although the stored row was given four.
    QCOMPARE(stored.keys().size(), 7);
    // Indexes past the end or below zero give an empty object, and an unknown role gives an
    // invalid value.
    QVERIFY(model.get(4).isEmpty());
    QVERIFY(model.get(-1).isEmpty());
    QVERIFY(!model.data(model.index(0), Qt::UserRole + 100).isValid());
}

void TestLogTableModel::notifiesEveryChange()
{
    LogTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy counts(&model, &LogTableModel::countChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // An empty batch inserts nothing and emits nothing, so three appends give two signals of each
    // kind. The second insert spans rows 3 to 4.
    model.appendRecords(LogRecords(3));
    model.appendRecords(LogRecords());
    model.appendRecords(LogRecords(2));
    QCOMPARE(counts.count(), 2);
    QCOMPARE(inserted.count(), 2);
    QCOMPARE(inserted.at(1).at(1).toInt(), 3);
    QCOMPARE(inserted.at(1).at(2).toInt(), 4);
    model.clear();
    QCOMPARE(model.count(), 0);
    // clear emits countChanged once; a second clear on an empty model emits nothing.
    QCOMPARE(counts.count(), 3);
    model.clear();
    QCOMPARE(counts.count(), 3);
}

QTEST_GUILESS_MAIN(TestLogTableModel)
#include "tst_logtablemodel.moc"
