#include "sortfilterproxymodel.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

#include <memory>

namespace {
enum Roles
{
    Serial = Qt::UserRole + 1,
    DateTime,
    Process,
    Type,
    Details
};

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
};

void TestSortFilterProxyModel::initTestCase()
{
    qmlRegisterType<SortFilterProxyModel>("org.qtproject.example", 1, 0, "SortFilterProxyModel");
}

void TestSortFilterProxyModel::emptyFilterShowsEverything()
{
    auto model = logRows();
    SortFilterProxyModel proxy;
    proxy.setSource(model.get());
    proxy.componentComplete();
    QCOMPARE(proxy.count(), 4);
    proxy.setFilterString("REDE");
    QCOMPARE(proxy.count(), 2);
    proxy.setFilterString("");
    QCOMPARE(proxy.count(), 4);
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
    QTest::newRow("wildcard anywhere, any case") << "abc*" << wildcard << false << QByteArray() << 2;
    QTest::newRow("wildcard anywhere, case kept") << "abc*" << wildcard << true << QByteArray() << 1;
    QTest::newRow("every role searched") << "900004020" << fixed << true << QByteArray() << 2;
    QTest::newRow("only the filter role") << "SAT" << fixed << true << QByteArray("details") << 0;
    QTest::newRow("filter role") << "INFO" << fixed << true << QByteArray("type") << 2;
    QTest::newRow("accents") << "ação" << fixed << true << QByteArray() << 1;
    QTest::newRow("regexp") << "^9000040(19|20)$" << regexp << true << QByteArray("serialnumber") << 4;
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
    QCOMPARE(proxy.roleKey("type"), -1); // no source yet
    QVERIFY(proxy.roleNames().isEmpty());
    proxy.setSource(model.get());
    QCOMPARE(proxy.roleKey("type"), int(Type));
    QCOMPARE(proxy.roleKey("Type"), -1);
    QCOMPARE(proxy.roleKey("nothing"), -1);
    proxy.componentComplete();
    proxy.setSortRole("nothing");
    QCOMPARE(static_cast<QSortFilterProxyModel&>(proxy).sortRole(), -1);
    proxy.setSortRole("datetime");
    QCOMPARE(static_cast<QSortFilterProxyModel&>(proxy).sortRole(), int(DateTime));
    proxy.setSortOrder(Qt::DescendingOrder);
    QCOMPARE(proxy.data(proxy.index(0, 0), DateTime).toString(), QStringLiteral("20240101120300"));
}

void TestSortFilterProxyModel::countFollowsRows()
{
    auto model = logRows();
    SortFilterProxyModel proxy;
    proxy.setSource(model.get());
    proxy.componentComplete();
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
    QVERIFY(QMetaObject::invokeMethod(proxy, "get", Q_RETURN_ARG(QJSValue, first), Q_ARG(int, 0)));
    QCOMPARE(first.property("name").toString(), QStringLiteral("Ana"));
    QCOMPARE(first.property("city").toString(), QStringLiteral("São Paulo"));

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
    QCOMPARE(proxy->count(), 0);
    QVERIFY(QMetaObject::invokeMethod(root.get(), "fill"));
    QCOMPARE(proxy->count(), 1);
    QCOMPARE(proxy->data(proxy->index(0, 0), proxy->roleKey("process")).toString(), QStringLiteral("REDE"));
}

QTEST_GUILESS_MAIN(TestSortFilterProxyModel)
#include "tst_sortfilterproxymodel.moc"
