// A 58-field status answer from `received` to the result dialog filled and drawn, beside a
// 5-field answer (the floor: the same dialog, nearly nothing to lay out). Offscreen, software
// renderer, the real functions page in a window.
#include "app/qmlregistration.h"
#include "fiscal/statusrender.h"
#include "network/networkconfig.h"
#include "process/identity.h"
#include "settings/settings.h"
#include "ui/fileio.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// Builds a pipe-joined status answer of `fields` fields: five fixed ones (two of them empty), then
// generated text, each carrying its own index, until the count is reached. For 58, indices 5 to 57
// are added; for 5, nothing is added; below 5, five fields are still returned.
QString statusAnswer(int fields)
{
    QStringList answer = {QStringLiteral("000123"), QStringLiteral("10000"), QStringLiteral("Resposta com sucesso"),
                          QString(), QString()};
    while (answer.size() < fields)
        answer.append(QStringLiteral("valor do campo %1 do estado operacional").arg(answer.size()));
    return answer.join(QLatin1Char('|'));
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // Takes the upper middle value when the count is even: 30 runs sort to indices 0..29 and index
    // 15 is returned.
    return values[values.size() / 2];
}

// Milliseconds from the answer's arrival to the frame that shows the filled dialog.
double fill(QQuickWindow& window, QObject* page, const QString& payload)
{
    // Opens the dialog and lets the event loop run 50 ms, so that opening it falls outside the
    // timed part.
    QMetaObject::invokeMethod(page, "startDialog");
    QEventLoop settle;
    QTimer::singleShot(50, &settle, &QEventLoop::quit);
    settle.exec();

    QVariantMap obj{{QStringLiteral("code"), QStringLiteral("ConsultarStatusOperacionalMFE")},
                    {QStringLiteral("payload"), payload}};
    QEventLoop drawn;
    // Connected before `showResult` is invoked and the timer started, so the first swapped frame
    // after the fill ends the wait.
    const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &drawn, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    QMetaObject::invokeMethod(page, "showResult", Q_ARG(QVariant, obj));
    // Requests a frame, so that `frameSwapped` follows the filled dialog.
    window.update();
    drawn.exec();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    QObject::disconnect(connection);
    return ms;
}
} // namespace

int main(int argc, char** argv)
{
    // An already chosen platform is kept; only an empty one becomes offscreen.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    qputenv("QT_QUICK_BACKEND", "software");
    Identity::apply();
    QGuiApplication app(argc, argv);
    QTemporaryDir sandbox;
    // Settings and data of its own, never the user's.
    qputenv("XDG_DATA_HOME", QString(sandbox.path() + QStringLiteral("/data")).toLocal8Bit());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, sandbox.path() + QStringLiteral("/config"));
    QQuickStyle::setStyle(QStringLiteral("Material"));

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:///"));
    Settings settings;
    NetworkConfig network;
    FileIO fileIO;
    // The context properties are set before `component.create()` because the page's bindings are
    // evaluated while it is created.
    engine.rootContext()->setContextProperty(QStringLiteral("g_settings"), &settings);
    engine.rootContext()->setContextProperty(QStringLiteral("g_network"), &network);
    engine.rootContext()->setContextProperty(QStringLiteral("g_fileio"), &fileIO);
    registerQmlTypes();

    QQuickWindow window;
    window.resize(1366, 768);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/pages/FiscalFunctions.qml")));
    auto* page = qobject_cast<QQuickItem*>(component.create());
    if (!page) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    page->setParentItem(window.contentItem());
    page->setSize(QSizeF(1366, 768));
    window.show();

    const QString full = statusToJson(statusAnswer(58));
    const QString floor = statusToJson(statusAnswer(5));
    // The run count comes from the first argument and is never below 3: "1", or text that does not
    // parse (toInt gives 0), both give 3; without an argument it is 30.
    const int runs = argc > 1 ? std::max(3, QString::fromLocal8Bit(argv[1]).toInt()) : 30;
    std::vector<double> fullMs, floorMs;
    // Its time is dropped, so first-use costs such as compiling the dialog do not land in either
    // median.
    fill(window, page, full); // warm-up
    // Each iteration times the 5-field answer and then the 58-field one, so a slowdown during the
    // run touches both sets alike.
    for (int i = 0; i < runs; ++i) {
        floorMs.push_back(fill(window, page, floor));
        fullMs.push_back(fill(window, page, full));
    }
    std::printf("status answer to filled dialog, median of %d: 58 fields %.1f ms, 5 fields %.1f ms, ratio %.2f\n", runs,
                median(fullMs), median(floorMs), median(fullMs) / median(floorMs));
    delete page;
    return 0;
}
