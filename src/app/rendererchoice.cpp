#include "app/rendererchoice.h"

#include "app/applog.h"

#include <QDebug>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QQuickWindow>

QString RendererChoice::backendFor(const QString& requested, bool openGl)
{
    if (!requested.isEmpty() || openGl)
        return QString();
    return QStringLiteral("software");
}

bool RendererChoice::openGlAvailable()
{
    QOpenGLContext context;
    if (!context.create())
        return false;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return false;
    context.doneCurrent();
    return true;
}

QString RendererChoice::requestedBackend()
{
    // QT_QUICK_BACKEND and its older name pick the scene graph; QSG_RHI_BACKEND picks the
    // graphics interface under it.
    for (const char* name : {"QT_QUICK_BACKEND", "QMLSCENE_DEVICE", "QSG_RHI_BACKEND"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

QString RendererChoice::apply()
{
    const QString requested = requestedBackend();
    // Trying OpenGL costs a context; nobody needs it when the user has chosen.
    const QString backend = backendFor(requested, requested.isEmpty() && openGlAvailable());
    if (!backend.isEmpty()) {
        QQuickWindow::setSceneGraphBackend(backend);
        qCDebug(lcApp).noquote() << "no OpenGL context could be made; Qt Quick draws with its" << backend << "renderer";
    }
    return backend;
}
