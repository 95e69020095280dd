/*
 * Exercises SortFilterProxyModel on QStandardItemModel sources and, through a QML engine, on
 * ListModel sources. Each C++ test sets a source and calls componentComplete itself, as QML would
 * after binding the properties. It then sets the filter string, syntax, case and role, and the
 * sort role by name. Row counts, shown values, get() and rowsText are checked against hand-worked
 * results. The helpers logRows and rowsOf build sources with named roles, and shown reads one role
 * down the proxy's rows.
 */
#include "app/qmlregistration.h"
#include "models/sortfilterproxymodel.h"

#include <QAbstractItemModelTester>
#include <QQmlComponent>
#include <QRandomGenerator>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

#include <memory>

namespace {
// The roles follow Qt::UserRole + 1 in order, so logRows can store field i of a row under Serial +
// i.
enum Roles
{
    Serial = Qt::UserRole + 1,
    DateTime,
    Process,
    Type,
    Details
};

// Four rows over two serials. Only row 0 ("ABCdef") and row 2 ("abcREDE") hold "abc" in any case,
// and only rows 2 and 3 hold "REDE" in capitals; the filter counts below rest on this.
std::unique_ptr<QStandardItemModel> logRows()
{
    auto model = std::make_unique<QStandardItemModel>();
    model->setItemRoleNames(
        {{Serial, "serialnumber"}, {DateTime, "datetime"}, {Process, "process"}, {Type, "type"}, {Details, "details"}});
    const QList<QStringList> rows = {
        {"900004019", "20240101120000", "SAT", "ERRO", "Falha ABCdef na rede"},
        {"900004019", "20240101120100", "SAT", "INFO", "tudo certo"},
        {"900004020", "20240101120200", "abcREDE", "INFO", "sem novidades"},
        {"900004020", "20240101120300", "REDE", "WARN", "ação xyz"},
    };
    // Each row is a single item carrying all five roles in column 0, so the proxy shows one column
    // and filters by role, not by column.
    for (const QStringList& row : rows) {
        auto* item = new QStandardItem;
        for (int i = 0; i < row.size(); ++i)
            item->setData(row.at(i), Serial + i);
        model->appendRow(item);
    }
    return model;
}
} // namespace

class TestSortFilterProxyModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void emptyFilterShowsEverything();
    void filtering_data();
    void filtering();
    void roleLookup();
    void countFollowsRows();
    void caseChangeRefilters();
    void getAndCompletionInQml();
    void listModelGainingRolesIsSearched();
    void chronologicalSort_data();
    void chronologicalSort();
    void rowAfterSortIsPlacedByItsKind();
    void keywordsWithWildcardCharacters_data();
    void keywordsWithWildcardCharacters();
    void followsAChangingSource();
    void namesGivenBeforeTheSource();
    void rowsText();
};

void TestSortFilterProxyModel::initTestCase()
{
    registerQmlTypes();
}

void TestSortFilterProxyModel::emptyFilterShowsEverything()
{
    auto model = logRows();
    SortFilterProxyModel proxy;
    proxy.setSource(model.get());
    proxy.componentComplete();
    QCOMPARE(proxy.count(), 4);
    // With the default settings, "REDE" keeps rows 2 and 3 but not row 0, whose "rede" is lower
    // case. Clearing the string brings back all four.
    proxy.setFilterString("REDE");
    QCOMPARE(proxy.count(), 2);
    proxy.setFilterString("");
    QCOMPARE(proxy.count(), 4);
    // A QObject that is no item model is refused: the source becomes null and no rows are shown.
    proxy.setSource(this); // not an item model
    QCOMPARE(proxy.source(), nullptr);
    QCOMPARE(proxy.count(), 0);
}

void TestSortFilterProxyModel::filtering_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("syntax");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<QByteArray>("filterRole");
    QTest::addColumn<int>("count");
    const int wildcard = SortFilterProxyModel::Wildcard;
    const int fixed = SortFilterProxyModel::FixedString;
    const int regexp = SortFilterProxyModel::RegExp;
    // The wildcard "abc*" matches mid-text. With case ignored it keeps "Falha ABCdef na rede" and
    // "abcREDE", 2 rows; with case kept it keeps only "abcREDE", 1 row.
    QTest::newRow("wildcard anywhere, any case") << "abc*" << wildcard << false << QByteArray() << 2;
    QTest::newRow("wildcard anywhere, case kept") << "abc*" << wildcard << true << QByteArray() << 1;
    // An empty filter role searches every role, so 900004020 keeps rows 2 and 3. Naming "details"
    // drops "SAT", which only the process role holds.
    QTest::newRow("every role searched") << "900004020" << fixed << true << QByteArray() << 2;
    QTest::newRow("only the filter role") << "SAT" << fixed << true << QByteArray("details") << 0;
    QTest::newRow("filter role") << "INFO" << fixed << true << QByteArray("type") << 2;
    QTest::newRow("accents") << "ação" << fixed << true << QByteArray() << 1;
    // The anchored expression matches every serial, giving 4 rows. An expression that cannot be
    // compiled shows nothing. In fixed syntax the dot in "x.z" is literal, so "ação xyz" is not
    // kept.
    QTest::newRow("regexp") << "^9000040(19|20)$" << regexp << true << QByteArray("serialnumber") << 4;
    QTest::newRow("regexp that cannot be compiled") << "(9000040" << regexp << true << QByteArray() << 0;
    QTest::newRow("regexp metacharacters as fixed text") << "x.z" << fixed << true << QByteArray() << 0;
}

void TestSortFilterProxyModel::filtering()
{
    QFETCH(QString, pattern);
    QFETCH(int, syntax);
    QFETCH(bool, caseSensitive);
    QFETCH(QByteArray, filterRole);
    QFETCH(int, count);
    auto model = logRows();
    SortFilterProxyModel proxy;
    proxy.setSource(model.get());
    // The filter role is given before completion and the other settings after it; the count must
    // reflect all of them.
    proxy.setFilterRole(filterRole);
    proxy.componentComplete();
    proxy.setFilterCaseSensitivity(caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
    proxy.setFilterSyntax(static_cast<SortFilterProxyModel::FilterSyntax>(syntax));
    proxy.setFilterString(pattern);
    QCOMPARE(proxy.filterString(), pattern);
    QCOMPARE(int(proxy.filterSyntax()), syntax);
    QCOMPARE(proxy.count(), count);
}

void TestSortFilterProxyModel::roleLookup()
{
    auto model = logRows();
    SortFilterProxyModel proxy;
    // Without a source no role names are known, so every lookup gives -1. Names are then matched
    // exactly, so "Type" finds nothing.
    QCOMPARE(proxy.roleKey("type"), -1); // no source yet
    QVERIFY(proxy.roleNames().isEmpty());
    proxy.setSource(model.get());
    QCOMPARE(proxy.roleKey("type"), int(Type));
    QCOMPARE(proxy.roleKey("Type"), -1);
    QCOMPARE(proxy.roleKey("nothing"), -1);
    proxy.componentComplete();
    // The cast reads the base class's integer sort role. An unknown name sets it to -1; "datetime"
    // sets it to that role's number.
    proxy.setSortRole("nothing");
    QCOMPARE(static_cast<QSortFilterProxyModel&>(proxy).sortRole(), -1);
    proxy.setSortRole("datetime");
    QCOMPARE(static_cast<QSortFilterProxyModel&>(proxy).sortRole(), int(DateTime));
    // Sorted descending on datetime, the first row holds the greatest of the four values.
    proxy.setSortOrder(Qt::DescendingOrder);
    QCOMPARE(proxy.data(proxy.index(0, 0), DateTime).toString(), QStringLiteral("20240101120300"));
}

void TestSortFilterProxyModel::countFollowsRows()
{
    auto model = logRows();
    SortFilterProxyModel proxy;
    proxy.setSource(model.get());
    proxy.componentComplete();
    // countChanged fires once for each source insert or removal and for each filter change. After
    // row 0 is removed, "REDE" keeps abcREDE, REDE and the appended row, 3 in all. Setting the
    // same string again emits nothing.
    QSignalSpy spy(&proxy, &SortFilterProxyModel::countChanged);
    auto* item = new QStandardItem;
    item->setData("REDE", Process);
    model->appendRow(item);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(proxy.count(), 5);
    model->removeRow(0);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(proxy.count(), 4);
    proxy.setFilterString("REDE");
    QCOMPARE(spy.count(), 3);
    QCOMPARE(proxy.count(), 3);
    proxy.setFilterString("REDE"); // unchanged
    QCOMPARE(spy.count(), 3);
}

void TestSortFilterProxyModel::caseChangeRefilters()
{
    auto model = logRows();
    SortFilterProxyModel proxy;
    proxy.setSource(model.get());
    proxy.componentComplete();
    // Only the case sensitivity changes, yet the rows are filtered again: "abc*" keeps 1 row, then
    // 2 once case is ignored, then 1 again.
    proxy.setFilterSyntax(SortFilterProxyModel::Wildcard);
    proxy.setFilterString("abc*");
    QCOMPARE(proxy.count(), 1);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    QCOMPARE(proxy.count(), 2);
    proxy.setFilterCaseSensitivity(Qt::CaseSensitive);
    QCOMPARE(proxy.count(), 1);
}

void TestSortFilterProxyModel::getAndCompletionInQml()
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // The sort role is given before the source exists; it takes effect at completion.
    component.setData(R"(
        import QtQml 2.15
        import QtQml.Models 2.15
        import org.qtproject.example 1.0
        QtObject {
            property SortFilterProxyModel proxy: SortFilterProxyModel {
                sortRole: "name"
                sortOrder: Qt.AscendingOrder
                source: rows
            }
            property ListModel rows: ListModel {
                ListElement { name: "Carlos"; city: "Fortaleza" }
                ListElement { name: "Ana"; city: "São Paulo" }
                ListElement { name: "Bruno"; city: "Recife" }
            }
        })",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    auto* proxy = root->property("proxy").value<SortFilterProxyModel*>();
    QVERIFY(proxy);
    QCOMPARE(proxy->count(), 3);

    QJSValue first;
    // get is reached by name through the meta-object and returns a QJSValue. After the ascending
    // sort on name, row 0 is Ana, and it carries every role, city included.
    QVERIFY(QMetaObject::invokeMethod(proxy, "get", Q_RETURN_ARG(QJSValue, first), Q_ARG(int, 0)));
    QCOMPARE(first.property("name").toString(), QStringLiteral("Ana"));
    QCOMPARE(first.property("city").toString(), QStringLiteral("São Paulo"));

    // Indexes -1 and count() both lie out of range; get still returns an object, but one with no
    // name property.
    for (int index : {-1, proxy->count()}) {
        QJSValue empty;
        QVERIFY(QMetaObject::invokeMethod(proxy, "get", Q_RETURN_ARG(QJSValue, empty), Q_ARG(int, index)));
        QVERIFY(empty.isObject());
        QVERIFY(!empty.hasProperty("name"));
    }
}

void TestSortFilterProxyModel::listModelGainingRolesIsSearched()
{
    // The log viewer fills an empty ListModel after the proxy is complete.
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQml 2.15
        import QtQml.Models 2.15
        import org.qtproject.example 1.0
        QtObject {
            function fill() {
                rows.append({ "process": "SAT", "details": "módulo pronto" })
                rows.append({ "process": "REDE", "details": "sem cabo" })
            }
            property ListModel rows: ListModel {}
            property SortFilterProxyModel proxy: SortFilterProxyModel {
                source: rows
                filterString: "cabo"
                filterSyntax: SortFilterProxyModel.FixedString
            }
        })",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    auto* proxy = root->property("proxy").value<SortFilterProxyModel*>();
    // The ListModel starts with no roles. After fill appends rows, the proxy must search the roles
    // they bring, and only "sem cabo" holds "cabo", so one row is kept, with process REDE.
    QCOMPARE(proxy->count(), 0);
    QVERIFY(QMetaObject::invokeMethod(root.get(), "fill"));
    QCOMPARE(proxy->count(), 1);
    QCOMPARE(proxy->data(proxy->index(0, 0), proxy->roleKey("process")).toString(), QStringLiteral("REDE"));
}

namespace {
// Builds one row per value, holding that value under the given role only. Only three role names
// are registered, and those are all the sort and filter tests look up.
std::unique_ptr<QStandardItemModel> rowsOf(const QStringList& values, int role)
{
    auto model = std::make_unique<QStandardItemModel>();
    model->setItemRoleNames({{Serial, "serialnumber"}, {DateTime, "datetime"}, {Details, "details"}});
    for (const QString& value : values) {
        auto* item = new QStandardItem;
        item->setData(value, role);
        model->appendRow(item);
    }
    return model;
}

// Reads a role down column 0 in the proxy's order, that is, after filtering and sorting.
QStringList shown(const QAbstractItemModel& proxy, int role)
{
    QStringList values;
    for (int row = 0; row < proxy.rowCount(); ++row)
        values << proxy.data(proxy.index(row, 0), role).toString();
    return values;
}
} // namespace

void TestSortFilterProxyModel::chronologicalSort_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QStringList>("ascending");
    // Values are day/month/year. When every non-empty value parses, the role sorts by time, so
    // "31/12/2018" comes before "01/01/2019", though as text it would come after.
    QTest::newRow("across days, months and years")
        << QStringList{"02/01/2019 03:04:05", "31/12/2018 23:59:59", "01/02/2019 00:00:00",
                       "02/01/2019 03:04:04", "15/01/2020 12:00:00", "01/01/2019 10:00:00"}
        << QStringList{"31/12/2018 23:59:59", "01/01/2019 10:00:00", "02/01/2019 03:04:04",
                       "02/01/2019 03:04:05", "01/02/2019 00:00:00", "15/01/2020 12:00:00"};
    // Empty values come before every date in ascending order, and so they come last in descending
    // order.
    QTest::newRow("empty values first") << QStringList{"02/01/2019 03:04:05", "", "01/01/2019 10:00:00", ""}
                                        << QStringList{"", "", "01/01/2019 10:00:00", "02/01/2019 03:04:05"};
    // One value that is no date-time: the role is text, ordered as text.
    QTest::newRow("text among dates") << QStringList{"02/01/2019 03:04:05", "sem data", "01/02/2018 00:00:00"}
                                      << QStringList{"01/02/2018 00:00:00", "02/01/2019 03:04:05", "sem data"};
    // 31 February does not parse, so the role orders as text, and "01/03/2020" comes first though
    // it is the later date.
    QTest::newRow("impossible date is text") << QStringList{"31/02/2019 00:00:00", "01/03/2020 00:00:00"}
                                             << QStringList{"01/03/2020 00:00:00", "31/02/2019 00:00:00"};
}

void TestSortFilterProxyModel::chronologicalSort()
{
    QFETCH(QStringList, values);
    QFETCH(QStringList, ascending);
    auto model = rowsOf(values, DateTime);
    SortFilterProxyModel proxy;
    proxy.setSource(model.get());
    proxy.componentComplete();
    proxy.setSortCaseSensitivity(Qt::CaseInsensitive);
    proxy.setSortRole("datetime");
    proxy.setSortOrder(Qt::AscendingOrder);
    QCOMPARE(shown(proxy, DateTime), ascending);
    // Descending is checked as the exact reverse of ascending, empty values included.
    proxy.setSortOrder(Qt::DescendingOrder);
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());
    QCOMPARE(shown(proxy, DateTime), descending);
}

void TestSortFilterProxyModel::rowAfterSortIsPlacedByItsKind()
{
    auto model = rowsOf({"02/01/2019 03:04:05", "01/02/2018 00:00:00"}, DateTime);
    SortFilterProxyModel proxy;
    proxy.setSource(model.get());
    proxy.componentComplete();
    proxy.setSortRole("datetime");
    proxy.setSortOrder(Qt::AscendingOrder);
    auto* item = new QStandardItem;
    item->setData("03/01/2017 00:00:00", DateTime);
    // A row appended after the sort is placed by its date, first here, though the source holds it
    // last.
    model->appendRow(item);
    QCOMPARE(shown(proxy, DateTime),
             QStringList({"03/01/2017 00:00:00", "01/02/2018 00:00:00", "02/01/2019 03:04:05"}));
    // A text arrives: from now on the whole role orders as text.
    item = new QStandardItem;
    item->setData("00 texto", DateTime);
    model->appendRow(item);
    // QTRY_COMPARE lets the reorder arrive after the event loop runs. In text order "00 texto"
    // leads, and the 2017 date goes last because its text starts with "03".
    QTRY_COMPARE(shown(proxy, DateTime),
                 QStringList({"00 texto", "01/02/2018 00:00:00", "02/01/2019 03:04:05", "03/01/2017 00:00:00"}));
}

void TestSortFilterProxyModel::keywordsWithWildcardCharacters_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("found");
    // As the log page writes a keyword: a set of one character says that character itself.
    QTest::newRow("opening bracket and bar") << "*[[]tempo|01h*" << QStringList{"Monitor [tempo|01h00m00s]"};
    // "[]]" is a set holding the closing bracket, and "[?]" is a set holding the question mark;
    // each matches its character itself.
    QTest::newRow("closing bracket") << "*00s[]]*" << QStringList{"Monitor [tempo|01h00m00s]"};
    QTest::newRow("question mark") << "*ok[?]*" << QStringList{"ok? sim"};
    QTest::newRow("bar alone") << "*|*" << QStringList{"Monitor [tempo|01h00m00s]", "a|b"};
    // A bracket with no closing partner, and a lone "]", are matched as plain characters.
    QTest::newRow("bracket left open") << "*[tempo*" << QStringList{"Monitor [tempo|01h00m00s]"};
    QTest::newRow("lone closing bracket") << "*s]*" << QStringList{"Monitor [tempo|01h00m00s]"};
    // Real sets still work. "[xy]z" finds only "yz". "o[!k]" needs an o followed by anything but
    // k, which "Monitor" has and "ok? sim" lacks.
    QTest::newRow("set") << "*[xy]z*" << QStringList{"yz"};
    QTest::newRow("negated set") << "*o[!k]*" << QStringList{"Monitor [tempo|01h00m00s]"};
    QTest::newRow("any character") << "*k? s*" << QStringList{"ok? sim"};
    // A range written high to low matches nothing.
    QTest::newRow("range the other way round") << "*[z-a]*" << QStringList{};
    QTest::newRow("case ignored") << "*MONITOR*" << QStringList{"Monitor [tempo|01h00m00s]"};
}

void TestSortFilterProxyModel::keywordsWithWildcardCharacters()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, found);
    // Five detail strings; no pattern finds "nada".
    auto model = rowsOf({"Monitor [tempo|01h00m00s]", "ok? sim", "a|b", "yz", "nada"}, Details);
    SortFilterProxyModel proxy;
    proxy.setSource(model.get());
    proxy.componentComplete();
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    proxy.setFilterSyntax(SortFilterProxyModel::Wildcard);
    proxy.setFilterString(pattern);
    QCOMPARE(shown(proxy, Details), found);
}

// Rows come, change and go while the proxy filters and sorts: the model tester checks every
// notification, and the shown rows always equal what the source holds, filtered and ordered.
void TestSortFilterProxyModel::followsAChangingSource()
{
    QStandardItemModel model;
    model.setItemRoleNames({{DateTime, "datetime"}, {Details, "details"}});
    SortFilterProxyModel proxy;
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxy.setSource(&model);
    proxy.componentComplete();
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    proxy.setSortCaseSensitivity(Qt::CaseInsensitive);
    proxy.setFilterSyntax(SortFilterProxyModel::Wildcard);
    proxy.setSortRole("datetime");
    proxy.setSortOrder(Qt::AscendingOrder);

    // The fixed seed makes every run take the same 300 steps.
    QRandomGenerator random(42);
    auto makeItem = [&random]() {
        auto* item = new QStandardItem;
        // Upper bounds are excluded, so days run 10–27, months 1–8 and seconds 10–58. Every value
        // is therefore a valid date, so the role always sorts by time and the check below can
        // parse each value.
        item->setData(QStringLiteral("%1/0%2/2019 10:00:%3")
                          .arg(int(random.bounded(10, 28)))
                          .arg(int(random.bounded(1, 9)))
                          .arg(int(random.bounded(10, 59))),
                      DateTime);
        item->setData(random.bounded(2) ? QStringLiteral("Falha de REDE") : QStringLiteral("sessão ok"), Details);
        return item;
    };
    const QStringList patterns = {"", "*rede*", "*OK*", "*"};
    for (int step = 0; step < 300; ++step) {
        // Appends take two of the six cases, so they come twice as often as inserts, removals,
        // edits or filter changes.
        switch (random.bounded(6)) {
        case 0:
        case 1:
            model.appendRow(makeItem());
            break;
        case 2:
            model.insertRow(int(random.bounded(model.rowCount() + 1)), makeItem());
            break;
        case 3:
            if (model.rowCount() > 0)
                model.removeRow(int(random.bounded(model.rowCount())));
            break;
        case 4:
            if (model.rowCount() > 0)
                model.item(int(random.bounded(model.rowCount())))
                    ->setData(random.bounded(2) ? QStringLiteral("rede caiu") : QStringLiteral("tudo ok"), Details);
            break;
        case 5:
            proxy.setFilterString(patterns.at(int(random.bounded(patterns.size()))));
            break;
        }
        // Each pattern is plain text between stars, so stripping the stars leaves what a row's
        // details must contain, with case ignored. Both "" and "*" leave an empty needle, which
        // every row contains.
        const QString needle = proxy.filterString().remove(QLatin1Char('*'));
        QStringList expected;
        for (int row = 0; row < model.rowCount(); ++row) {
            const QString details = model.item(row)->data(Details).toString();
            if (details.contains(needle, Qt::CaseInsensitive))
                expected << model.item(row)->data(DateTime).toString() + QLatin1Char('|') + details;
        }
        QStringList actual;
        QDateTime last;
        for (int row = 0; row < proxy.rowCount(); ++row) {
            const QString when = proxy.data(proxy.index(row, 0), DateTime).toString();
            const QDateTime time = QDateTime::fromString(when, QStringLiteral("dd/MM/yyyy hh:mm:ss"));
            // Order is checked row to row on parsed times, since rows with equal times may come in
            // any order.
            QVERIFY2(!last.isValid() || last <= time, qPrintable(when));
            last = time;
            actual << when + QLatin1Char('|') + proxy.data(proxy.index(row, 0), Details).toString();
        }
        // Both lists are sorted before the comparison, so it checks which rows are shown; their
        // order was checked above.
        expected.sort();
        actual.sort();
        QCOMPARE(actual, expected);
    }
}

void TestSortFilterProxyModel::namesGivenBeforeTheSource()
{
    // As the log page binds them: the role names come while the source is still missing.
    auto model = rowsOf({"02/01/2019 03:04:05", "01/02/2018 00:00:00"}, DateTime);
    SortFilterProxyModel proxy;
    // Completion, the sort role and the order all come before the source, and the sort must still
    // apply once the source arrives.
    proxy.componentComplete();
    proxy.setSortRole("datetime");
    proxy.setSortOrder(Qt::AscendingOrder);
    proxy.setSource(model.get());
    QCOMPARE(shown(proxy, DateTime), QStringList({"01/02/2018 00:00:00", "02/01/2019 03:04:05"}));
}

void TestSortFilterProxyModel::rowsText()
{
    auto model = logRows();
    SortFilterProxyModel proxy;
    proxy.setSource(model.get());
    proxy.componentComplete();
    proxy.setFilterSyntax(SortFilterProxyModel::Wildcard);
    proxy.setFilterString("*rede*");
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    // Fields follow the requested role order, each followed by the field separator, the last one
    // included, and each row ends with the row separator. With case ignored, "*rede*" keeps rows
    // 0, 2 and 3.
    QCOMPARE(proxy.rowsText({"serialnumber", "process", "details"}, "|", "\n"),
             QStringLiteral("900004019|SAT|Falha ABCdef na rede|\n900004020|abcREDE|sem novidades|\n"
                            "900004020|REDE|ação xyz|\n"));
    proxy.setFilterString("nada disso");
    // With no row shown, the text is empty.
    QCOMPARE(proxy.rowsText({"serialnumber"}, "|", "\n"), QString());
}

QTEST_GUILESS_MAIN(TestSortFilterProxyModel)
#include "tst_sortfilterproxymodel.moc"
