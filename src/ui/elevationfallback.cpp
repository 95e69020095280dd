#include "ui/elevationfallback.h"

#include "ui/uilog.h"

#include <QDebug>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

namespace {
const char* const kFlatEffect = "qrc:/style/FlatElevationEffect.qml";
const char* const kFlatRipple = "qrc:/style/FlatRipple.qml";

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
// The style's highlight is a type of its plugin, not a file: ours is registered under the same
// name at a later version, which the style's own imports then pick. Only once the plugin has
// registered its own, or the plugin's would be the one found; once for the whole program.
bool replaceHighlight(QQmlEngine* engine)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    // The style's module is closed to other types there once loaded, and a type registered
    // before it is not the one its files find: the highlight is still drawn at the corner.
    Q_UNUSED(engine)
    return false;
#else
    QQmlComponent probe(engine);
    // The controls first: they read the style's settings (the dark theme) that the style then takes.
    probe.setData("import QtQuick.Controls 2.12\nimport QtQuick.Controls.Material 2.12\nimport QtQml 2.12\nQtObject {}",
                  QUrl());
    if (probe.isError()) {
        qCWarning(lcUi) << "The style could not be loaded to replace its highlight:" << probe.errorString();
        return false;
    }
    return qmlRegisterType(QUrl(QString::fromLatin1(kFlatRipple)), "QtQuick.Controls.Material.impl", 2, 12, "Ripple") >=
           0;
#endif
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
    static const bool highlightReplaced = replaceHighlight(engine);
    Q_UNUSED(highlightReplaced)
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
