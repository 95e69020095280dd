// Keyword filtering and sorting of 100 000 log rows (five roles) through the proxy, as the log
// viewer does when the search text or the sort column changes.
#include "models/sortfilterproxymodel.h"

#include <QAbstractListModel>
#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace {
const int kRows = 100000;

// Holds kRows rows of five strings in memory for the proxy to filter and sort; no signals are sent
// after construction.
class LogRows : public QAbstractListModel
{
public:
    enum
    {
        // The roles are consecutive from Qt::UserRole + 1, so data() maps a role to array index
        // role − Serial, with Details at index 4.
        Serial = Qt::UserRole + 1,
        DateTime,
        Process,
        Type,
        Details
    };
    LogRows()
    {
        static const char* const processes[] = {"SAT", "REDE", "CFE", "ATIVACAO", "COMUNICACAO"};
        static const char* const types[] = {"INFO", "ERRO", "WARN", "DEBG"};
        m_rows.reserve(kRows);
        for (int i = 0; i < kRows; ++i) {
            // The serial is "9000040" plus i % 97 in two digits; for example, i = 5 gives
            // "900004005". Process repeats every 5 rows. Type is (i·7) % 4, so i = 1 gives DEBG.
            // One row in 13 carries "06001" in its details.
            m_rows.push_back({QStringLiteral("9000040%1").arg(i % 97, 2, 10, QLatin1Char('0')),
                              QStringLiteral("2024%1").arg(quint64(101000000) + quint64(i) * 7919 % 1000000000),
                              QString::fromLatin1(processes[i % 5]), QString::fromLatin1(types[(i * 7) % 4]),
                              QStringLiteral("Mensagem %1 do módulo: sessão %2 concluída com código %3")
                                  .arg(i)
                                  .arg(100000 + i % 900000)
                                  .arg(i % 13 == 0 ? QStringLiteral("06001") : QStringLiteral("08000"))});
        }
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // This is a flat list: only the invalid root index has rows.
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Roles outside Serial..Details give an empty QVariant.
        if (!index.isValid() || role < Serial || role > Details)
            return QVariant();
        return m_rows[size_t(index.row())][size_t(role - Serial)];
    }
    QHash<int, QByteArray> roleNames() const override
    {
        return {{Serial, "serialnumber"},
                {DateTime, "datetime"},
                {Process, "process"},
                {Type, "type"},
                {Details, "details"}};
    }

private:
    std::vector<std::array<QString, 5>> m_rows;
};

// Argument 1: sorted by date, as the log viewer shows it; 0: unsorted.
void BM_FilterStringChange(benchmark::State& state)
{
    LogRows rows;
    SortFilterProxyModel proxy;
    proxy.setSource(&rows);
    // Called by hand here, as there is no QML engine to call it.
    proxy.componentComplete();
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    proxy.setFilterSyntax(SortFilterProxyModel::Wildcard);
    if (state.range(0)) {
        proxy.setSortRole("datetime");
        proxy.setSortOrder(Qt::AscendingOrder);
    }
    const QStringList keywords = {QStringLiteral("erro*"), QStringLiteral("06001"), QStringLiteral("sessão 1234*"),
                                  QStringLiteral("rede"), QStringLiteral("")};
    int k = 0;
    for (auto _ : state) {
        // k cycles through the five keywords, so ten iterations use each twice, and each iteration
        // changes the filter from the previous one.
        proxy.setFilterString(keywords.at(k++ % keywords.size()));
        // Reading count() keeps the proxy's result in use.
        benchmark::DoNotOptimize(proxy.count());
    }
}

void BM_SortRoleChange(benchmark::State& state)
{
    LogRows rows;
    SortFilterProxyModel proxy;
    proxy.setSource(&rows);
    proxy.componentComplete();
    proxy.setSortOrder(Qt::AscendingOrder);
    const QList<QByteArray> roles = {"datetime", "process", "type", "details", "serialnumber"};
    int k = 0;
    for (auto _ : state) {
        // The role changes on every iteration, so each one triggers a new sort.
        proxy.setSortRole(roles.at(k++ % roles.size()));
        benchmark::DoNotOptimize(proxy.count());
    }
}

// Argument 1 runs sorted by date and 0 unsorted, each for exactly 10 iterations.
BENCHMARK(BM_FilterStringChange)->ArgName("sorted")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SortRoleChange)->Unit(benchmark::kMillisecond)->Iterations(10);
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
