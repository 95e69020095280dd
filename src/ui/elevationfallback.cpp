#include "ui/elevationfallback.h"

#include "ui/uilog.h"

#include <QDebug>
#include <QQmlEngine>
#include <QQuickWindow>

namespace {
const char* const kFlatEffect = "qrc:/style/FlatElevationEffect.qml";

// Chosen by the program before the first window, or asked for in the environment, which Qt
// reads only when it makes the first window.
bool softwareRenderer()
{
    QString backend = QQuickWindow::sceneGraphBackend();
    for (const char* name : {"QT_QUICK_BACKEND", "QMLSCENE_DEVICE"}) {
        if (backend.isEmpty())
            backend = qEnvironmentVariable(name);
    }
    return backend == QLatin1String("software") || backend == QLatin1String("softwarecontext");
}
} // namespace

ElevationFallback::ElevationFallback(QObject* parent) : QObject(parent) {}

bool ElevationFallback::install(QQmlEngine* engine)
{
    if (!engine || !softwareRenderer())
        return false;
    auto* fallback = new ElevationFallback(engine);
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    engine->addUrlInterceptor(fallback);
#else
    engine->setUrlInterceptor(fallback);
#endif
    qCInfo(lcUi) << "Software renderer: the style's shadows are left out.";
    return true;
}

QUrl ElevationFallback::replacementFor(const QUrl& url)
{
    const QString path = url.path();
    if (path.endsWith(QLatin1String("/ElevationEffect.qml")) && path.contains(QLatin1String("/Material/")))
        return QUrl(QString::fromLatin1(kFlatEffect));
    return url;
}

QUrl ElevationFallback::intercept(const QUrl& path, DataType type)
{
    if (type != QmlFile)
        return path;
    return replacementFor(path);
}
