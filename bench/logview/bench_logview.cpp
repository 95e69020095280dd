// The log viewer page with a long module log (100 000 lines unless a number is given), on the
// real QML page in a window (offscreen and software-rendered unless the environment says
// otherwise), against the substitute driver in a temporary profile, which answers with a made-up
// log prepared before the press. Each figure is printed beside
// a floor measured in the same run:
//   page        building the page from its file                        | an empty page
//   extraction  press of "Extrair Log" to the last row in the table   | plain decode and split of the same bytes
//   frames      longest gap between two frames while rows arrive       | longest gap of the idle page animating
//   memory      peak above the memory in use before the press          | peak of the plain decode and split
//   keyword     one keyword step of the page, to the next frame        | one pass of "contains" over every row
//   sort        one sort-column change, to the next frame              | sorting the column's texts alone
//   save        "Salvar Log" of every shown row                        | building the same text and writing it
// With ORVO_BENCH_TIMELINE set it also prints the resident memory every 20 ms of the extraction;
// with ORVO_BENCH_EXTRACTION_ONLY set it ends after the extraction (for a profile of it alone).
//
// "bench_logview --screenshots FOLDER" instead shows the whole program with a made-up module log
// of a few thousand lines and saves three pictures of the log page into FOLDER: the table, the
// table narrowed by a keyword, and the message after "Salvar Log".
#include "app/qmlregistration.h"
#include "fiscal/fiscalmodule.h"
#include "fiscal/modulelogdecoder.h"
#include "logdb/log.h"
#include "logdb/modulestable.h"
#include "models/logtablemodel.h"
#include "network/networkconfig.h"
#include "process/identity.h"
#include "settings/settings.h"
#include "ui/fileio.h"
#include "orvotest.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QRandomGenerator>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QEventLoop>
#include <QFile>
#include <QIcon>
#include <QLibrary>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <cstdio>
#include <numeric>
#include <vector>

namespace {
struct Memory
{
    long rssKb = -1;
    long peakKb = -1;
};

Memory memory()
{
    Memory m;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return m;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            m.rssKb = line.mid(6).trimmed().split(' ').value(0).toLong();
        else if (line.startsWith("VmHWM:"))
            m.peakKb = line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return m;
}

// The peak resident size starts again from the present one.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double ms(qint64 ns)
{
    return ns / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void line(const char* what, double value, double floor, const char* unit, const char* floorName)
{
    std::printf("%-34s %10.1f %-3s | floor %10.1f %-3s (%s) | ratio %6.2f\n", what, value, unit, floor, unit, floorName,
                floor > 0 ? value / floor : 0.0);
}

// Counts frames and waits for the next one.
class Frames : public QObject
{
public:
    explicit Frames(QQuickWindow* window)
    {
        clock.start();
        connect(window, &QQuickWindow::frameSwapped, this, [this]() {
            times.push_back(clock.nsecsElapsed());
            if (waiting)
                waiting->quit();
        });
    }
    // Nanoseconds on the clock when the next frame was swapped.
    qint64 next()
    {
        QEventLoop loop;
        waiting = &loop;
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        waiting = nullptr;
        return times.empty() ? 0 : times.back();
    }
    // The longest time without a frame between `from` and `to`.
    qint64 longestGap(qint64 from, qint64 to) const
    {
        qint64 last = from;
        qint64 longest = 0;
        for (qint64 t : times) {
            if (t < from)
                continue;
            if (t > to)
                break;
            longest = std::max(longest, t - last);
            last = t;
        }
        return std::max(longest, to - last);
    }
    QElapsedTimer clock;
    std::vector<qint64> times;
    QEventLoop* waiting = nullptr;
};
// A log as a busy MF-e writes it: several processes, now and then an error, a "|" inside some
// texts, accents.
QByteArray madeUpLog(int lines)
{
    static const char* const processes[] = {"AC-MFE", "MFE-AC", "CSE-MFE", "MFE-CSE", "SAT-SEFAZ", "SEFAZ-SAT"};
    static const char* const texts[] = {
        "Consulta de status operacional recebida",     "Monitoramento do integrador [tempo|01h00m00s] [estado|ok]",
        "Comunicação com a SEFAZ concluída em 412 ms", "Sessão 104233 encerrada com código 06000",
        "Certificado válido até 12/05/2027",           "Falha de comunicação com a SEFAZ: tempo esgotado",
        "Cupom fiscal eletrônico emitido e assinado",  "Rede cabeada conectada, IP 192.168.0.120"};
    QRandomGenerator random(2019);
    QDateTime when(QDate(2026, 11, 3), QTime(8, 0));
    QByteArray log;
    for (int i = 0; i < lines; ++i) {
        when = when.addSecs(random.bounded(1, 90));
        const int text = random.bounded(8);
        log += when.toString(QStringLiteral("yyyyMMddhhmmss")).toLatin1() + '|' + processes[random.bounded(6)] + '|' +
               (text == 5 ? "erro" : "info") + '|' + texts[text] + (i + 1 < lines ? "\n" : "");
    }
    return log;
}

QQuickItem* itemOfClass(QObject* root, const char* className)
{
    for (QQuickItem* item : root->findChildren<QQuickItem*>())
        if (item->inherits(className))
            return item;
    return nullptr;
}

int screenshots(const QString& folder, Settings& settings, NetworkConfig& network, FileIO& fileIO,
                const QString& sandbox)
{
    OrvoTest::Simulator simulator;
    if (!simulator.load()) {
        std::fprintf(stderr, "substitute driver not loaded\n");
        return 1;
    }
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:///"));
    engine.rootContext()->setContextProperty(QStringLiteral("g_settings"), &settings);
    engine.rootContext()->setContextProperty(QStringLiteral("g_network"), &network);
    engine.rootContext()->setContextProperty(QStringLiteral("g_fileio"), &fileIO);
    engine.load(QUrl(QStringLiteral("qrc:/main.qml")));
    auto* window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!window) {
        std::fprintf(stderr, "main window not loaded\n");
        return 1;
    }
    window->setWidth(1366);
    window->setHeight(768);
    spin(1500);
    if (QQuickItem* tabs = itemOfClass(window, "QQuickTabBar"))
        tabs->setProperty("currentIndex", 1);
    QObject* page = window->findChild<QObject*>(QStringLiteral("logViewPage"));
    QObject* extractButton = window->findChild<QObject*>(QStringLiteral("extractButton"));
    QObject* filter = window->findChild<QObject*>(QStringLiteral("logViewFilter"));
    QObject* searchBox = window->findChild<QObject*>(QStringLiteral("searchBox"));
    auto* module = window->findChild<FiscalModule*>(QStringLiteral("logFiscalModule"));
    if (!page || !extractButton || !filter || !searchBox || !module) {
        std::fprintf(stderr, "page parts missing\n");
        return 1;
    }
    simulator.setNextAnswer(QStringLiteral("ExtrairLogs"),
                            "000001|15000|Transferência completa|||" + madeUpLog(3200).toBase64());
    QEventLoop done;
    QObject::connect(module, &FiscalModule::answered, &done, &QEventLoop::quit);
    QMetaObject::invokeMethod(extractButton, "activated");
    done.exec();
    spin(800);
    auto save = [&](const QString& name) {
        const QString path = folder + QLatin1Char('/') + name;
        if (!window->grabWindow().save(path))
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        else
            std::printf("%s\n", qPrintable(path));
    };
    save(QStringLiteral("logview-table.png"));

    searchBox->setProperty("text", QStringLiteral("sefaz"));
    QMetaObject::invokeMethod(filter, "applyKeyword");
    spin(800);
    save(QStringLiteral("logview-filtered.png"));

    const QString saveFolder = sandbox + QStringLiteral("/Ativador Orvo");
    if (QObject* controller = window->findChild<QObject*>(QStringLiteral("logController")))
        controller->setProperty("saveFolder", saveFolder);
    QMetaObject::invokeMethod(filter, "save");
    spin(800);
    save(QStringLiteral("logview-saved.png"));
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND") && qgetenv("QT_QPA_PLATFORM") == "offscreen")
        qputenv("QT_QUICK_BACKEND", "software");
    Identity::apply();
    qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
    QApplication app(argc, argv);
    const bool pictures = argc > 2 && QByteArray(argv[1]) == "--screenshots";
    const int lines = argc > 1 && !pictures ? QByteArray(argv[1]).toInt() : 100000;

    QTemporaryDir dir;
    OrvoTest::isolate(dir.path());
    // The page's debug lines would go to the program log: quiet, as on a technician's machine.
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    OrvoTest::startLog();
    ModulesTable::instance()->createDatabase(QStringLiteral("zev_db.db"));
    ModulesTable::instance()->startThread();
    QIcon::setThemeName(QStringLiteral("morel"));
    QQuickStyle::setStyle(QStringLiteral("Material"));

    Settings settings;
    NetworkConfig network;
    FileIO fileIO;
    settings.setDllPath(QStringLiteral(ORVO_SIMULATOR_PATH));
    settings.setSerialNumber(QStringLiteral("900004019"));
    registerQmlTypes();
    if (pictures) {
        const int result =
            screenshots(QDir(QString::fromLocal8Bit(argv[2])).absolutePath(), settings, network, fileIO, dir.path());
        FiscalModule::pool()->waitForDone(5000);
        ModulesTable::instance()->shutdown();
        Log::instance()->shutdown();
        return result;
    }

    // A made-up log of a busy MF-e, handed to the substitute driver as its next answer: the driver
    // gives it back at once, so what is timed is the program's own part.
    OrvoTest::Simulator simulator;
    if (!simulator.load()) {
        std::fprintf(stderr, "substitute driver not loaded\n");
        return 1;
    }
    const QByteArray answer = "000001|15000|Transferência completa|||" + madeUpLog(lines).toBase64();

    // Floor: a plain C++ decode of the same bytes, cut into lines and fields, nothing shown.
    double floorExtraction = 0;
    long floorMemoryKb = 0;
    {
        spin(200);
        resetPeak();
        const Memory before = memory();
        QElapsedTimer timer;
        timer.start();
        const QString text = QString::fromUtf8(QByteArray::fromBase64(answer.mid(answer.lastIndexOf('|') + 1)));
        std::vector<QStringList> rows;
        rows.reserve(size_t(lines));
        for (const QString& row : text.split(QLatin1Char('\n')))
            rows.push_back(row.split(QLatin1Char('|')));
        floorExtraction = ms(timer.nsecsElapsed());
        floorMemoryKb = memory().peakKb - before.rssKb;
        if (int(rows.size()) != lines)
            std::fprintf(stderr, "floor cut %d rows\n", int(rows.size()));
    }
    simulator.setNextAnswer(QStringLiteral("ExtrairLogs"), answer);

    QQuickView view;
    QQmlEngine* engine = view.engine();
    engine->addImportPath(QStringLiteral("qrc:///"));
    engine->rootContext()->setContextProperty(QStringLiteral("g_settings"), &settings);
    engine->rootContext()->setContextProperty(QStringLiteral("g_network"), &network);
    engine->rootContext()->setContextProperty(QStringLiteral("g_fileio"), &fileIO);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1280, 800);
    // Building the page blocks the window for as long as this takes, each time the tab is first
    // chosen; the floor is an empty page of the same style.
    QElapsedTimer building;
    building.start();
    view.setSource(QUrl(QStringLiteral("qrc:/pages/LogViewPage.qml")));
    const double buildMs = ms(building.nsecsElapsed());
    double emptyBuildMs = 0;
    {
        QQmlComponent empty(engine);
        empty.setData("import QtQuick 2.12\nimport QtQuick.Controls 2.12\nPage { Label { text: \"Log\" } }\n",
                      QUrl(QStringLiteral("qrc:/bench/EmptyPage.qml")));
        building.restart();
        std::unique_ptr<QObject> page(empty.create());
        emptyBuildMs = ms(building.nsecsElapsed());
    }
    if (view.status() != QQuickView::Ready) {
        std::fprintf(stderr, "page not loaded\n");
        return 1;
    }
    view.show();
    QQuickItem* page = view.rootObject();
    QObject* extractButton = page->findChild<QObject*>(QStringLiteral("extractButton"));
    QObject* filter = page->findChild<QObject*>(QStringLiteral("logViewFilter"));
    QObject* searchBox = page->findChild<QObject*>(QStringLiteral("searchBox"));
    QObject* table = page->findChild<QObject*>(QStringLiteral("tableView"));
    QObject* progressBar = page->findChild<QObject*>(QStringLiteral("progressBar"));
    auto* source = page->findChild<LogTableModel*>(QStringLiteral("sourceModel"));
    auto* module = page->findChild<FiscalModule*>(QStringLiteral("logFiscalModule"));
    if (!extractButton || !filter || !searchBox || !table || !progressBar || !source || !module) {
        std::fprintf(stderr, "page parts missing\n");
        return 1;
    }
    Frames frames(&view);
    spin(1000);

    // Floor of the frame gaps: the idle page with its progress bar running.
    progressBar->setProperty("indeterminate", true);
    spin(300);
    const qint64 idleFrom = frames.clock.nsecsElapsed();
    spin(1500);
    const qint64 idleGap = frames.longestGap(idleFrom, frames.clock.nsecsElapsed());
    progressBar->setProperty("indeterminate", false);
    spin(300);

    // Extraction, from the press to the last row.
    resetPeak();
    const Memory before = memory();
    qint64 lastRow = -1;
    QObject::connect(source, &LogTableModel::countChanged, [&]() {
        if (source->count() == lines && lastRow < 0)
            lastRow = frames.clock.nsecsElapsed();
    });
    QEventLoop done;
    QObject::connect(module, &FiscalModule::answered, &done, &QEventLoop::quit);
    std::atomic<bool> sampling{true};
    std::vector<std::pair<qint64, long>> samples;
    std::thread sampler([&]() {
        while (sampling) {
            samples.push_back({frames.clock.nsecsElapsed(), memory().rssKb});
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    std::vector<std::pair<qint64, const char*>> marks;
    QObject::connect(module, &FiscalModule::requestRx, [&]() {
        marks.push_back({frames.clock.nsecsElapsed(), "driver answered"});
    });
    QObject::connect(module, &FiscalModule::appendRecords, [&]() {
        if (source->count() <= 1000)
            marks.push_back({frames.clock.nsecsElapsed(), "first rows"});
    });
    const qint64 pressed = frames.clock.nsecsElapsed();
    QMetaObject::invokeMethod(extractButton, "activated");
    done.exec();
    marks.push_back({frames.clock.nsecsElapsed(), "answer delivered"});
    spin(300);
    sampling = false;
    sampler.join();
    if (qEnvironmentVariableIsSet("ORVO_BENCH_TIMELINE")) {
        size_t m = 0;
        for (size_t i = 0; i < samples.size(); i += 4) {
            while (m < marks.size() && marks[m].first <= samples[i].first)
                std::printf("   ---- %s at %.0f ms\n", marks[m].second, ms(marks[m].first - pressed)), ++m;
            std::printf("%8.0f ms %8.1f MB\n", ms(samples[i].first - pressed),
                        (samples[i].second - before.rssKb) / 1024.0);
        }
    }
    const qint64 received = marks.back().first;
    const Memory after = memory();
    if (lastRow < 0) {
        std::fprintf(stderr, "the table has %d rows, not %d\n", source->count(), lines);
        return 1;
    }

    std::printf("Log viewer page, %d log lines, %s platform\n", lines, qgetenv("QT_QPA_PLATFORM").constData());
    line("page built from its file", buildMs, emptyBuildMs, "ms", "an empty page");
    line("extraction: press to last row", ms(lastRow - pressed), floorExtraction, "ms", "decode + split");
    std::printf("%-34s %10.1f ms\n", "extraction: press to answer", ms(received - pressed));
    line("longest frame gap while rows came", ms(frames.longestGap(pressed, lastRow)), ms(idleGap), "ms",
         "idle page animating");
    line("memory peak above before the press", (after.peakKb - before.rssKb) / 1024.0, floorMemoryKb / 1024.0, "MB",
         "decode + split");
    std::printf("%-34s %10.1f MB\n", "memory held after, above before", (after.rssKb - before.rssKb) / 1024.0);

    // For a profile of the extraction alone.
    if (qEnvironmentVariableIsSet("ORVO_BENCH_EXTRACTION_ONLY")) {
        view.close();
        FiscalModule::pool()->waitForDone(5000);
        ModulesTable::instance()->shutdown();
        Log::instance()->shutdown();
        return 0;
    }

    // Keyword steps, each to the next frame.
    const QStringList keywords = {QStringLiteral("teste 4242 "), QStringLiteral("REDE"),
                                  QStringLiteral("de %1").arg(lines), QStringLiteral("[tempo|")};
    std::vector<double> keywordTimes;
    std::vector<double> keywordFloors;
    for (int round = 0; round < 3; ++round) {
        for (const QString& keyword : keywords) {
            for (const QString& text : {keyword, QString()}) {
                searchBox->setProperty("text", text);
                const qint64 from = frames.clock.nsecsElapsed();
                QMetaObject::invokeMethod(filter, "applyKeyword");
                keywordTimes.push_back(ms(frames.next() - from));
                spin(600); // the box's own timer fires and finds nothing to do
            }
            QElapsedTimer timer;
            timer.start();
            int found = 0;
            for (int row = 0; row < source->count(); ++row) {
                const LogRecord& r = source->record(row);
                for (const QString* value : {&r.serialnumber, &r.datetime, &r.process, &r.type, &r.details})
                    if (value->contains(keyword, Qt::CaseInsensitive)) {
                        ++found;
                        break;
                    }
            }
            keywordFloors.push_back(ms(timer.nsecsElapsed()));
            if (found < 0)
                std::printf("%d\n", found);
        }
    }
    line("keyword step (median)", median(keywordTimes), median(keywordFloors), "ms", "contains over every row");
    std::printf("%-34s %10.1f ms\n", "keyword step (slowest)",
                *std::max_element(keywordTimes.begin(), keywordTimes.end()));

    // Sort-column changes, each to the next frame.
    std::vector<double> sortTimes;
    std::vector<double> sortFloors;
    const QList<int> columns = {2, 4, 1, 3, 0};
    const QList<int> roles = {LogTableModel::ProcessRole, LogTableModel::DetailsRole, LogTableModel::SerialNumberRole,
                              LogTableModel::TypeRole, LogTableModel::DateTimeRole};
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < columns.size(); ++i) {
            const qint64 from = frames.clock.nsecsElapsed();
            table->setProperty("sortIndicatorColumn", columns.at(i));
            sortTimes.push_back(ms(frames.next() - from));
            spin(200);

            std::vector<QString> values;
            values.reserve(size_t(source->count()));
            for (int row = 0; row < source->count(); ++row)
                values.push_back(source->data(source->index(row), roles.at(i)).toString());
            QElapsedTimer timer;
            timer.start();
            std::stable_sort(values.begin(), values.end(), [](const QString& a, const QString& b) {
                return QString::compare(a, b, Qt::CaseInsensitive) < 0;
            });
            sortFloors.push_back(ms(timer.nsecsElapsed()));
        }
    }
    line("sort-column change (median)", median(sortTimes), median(sortFloors), "ms", "sorting the texts alone");
    std::printf("%-34s %10.1f ms\n", "sort-column change (slowest)",
                *std::max_element(sortTimes.begin(), sortTimes.end()));

    // Saving every row.
    if (QObject* controller = page->findChild<QObject*>(QStringLiteral("logController")))
        controller->setProperty("saveFolder", dir.path());
    std::vector<double> saveTimes;
    std::vector<double> saveFloors;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer timer;
        timer.start();
        QMetaObject::invokeMethod(filter, "save");
        saveTimes.push_back(ms(timer.nsecsElapsed()));

        timer.restart();
        QString text;
        for (int row = 0; row < source->count(); ++row) {
            const LogRecord& r = source->record(row);
            text += r.serialnumber + QLatin1Char('|') + r.datetime + QLatin1Char('|') + r.process + QLatin1Char('|') +
                    r.type + QLatin1Char('|') + r.details + QLatin1String("|\n");
        }
        QFile file(dir.path() + QStringLiteral("/floor.txt"));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text.toUtf8());
        file.close();
        saveFloors.push_back(ms(timer.nsecsElapsed()));
        spin(200);
    }
    const qint64 saved = QFileInfo(dir.path() + QStringLiteral("/900004019.txt")).size();
    line("save of every row (median)", median(saveTimes), median(saveFloors), "ms", "build text + write");
    std::printf("%-34s %10.1f MB\n", "saved file", saved / 1048576.0);

    view.close();
    FiscalModule::pool()->waitForDone(5000);
    ModulesTable::instance()->shutdown();
    Log::instance()->shutdown();
    return 0;
}
