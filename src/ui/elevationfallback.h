#ifndef ELEVATIONFALLBACK_H
#define ELEVATIONFALLBACK_H

#include <QObject>
#include <QQmlAbstractUrlInterceptor>

class QQmlEngine;

// The Material style draws a dialog's face, a switch's knob, a raised button and a list's popup
// through its shadow effect, a shader. Qt Quick's software renderer, the one left on a machine
// without OpenGL, has no shaders and drew none of them: dialogs were see-through and a switch
// showed no state. Under that renderer the effect is swapped for one that draws the control
// without its shadow, and the highlight of a hovered, focused or pressed control, which that
// renderer drew at the window's corner, for a plain tint on the control.
class ElevationFallback : public QObject, public QQmlAbstractUrlInterceptor
{
    Q_OBJECT

public:
    // Installs the swap in `engine` (which owns it) when the software renderer is in use;
    // returns whether it did.
    static bool install(QQmlEngine* engine);

    // The style's shadow effect is swapped for ours; every other file is left alone.
    static QUrl replacementFor(const QUrl& url);

    QUrl intercept(const QUrl& path, DataType type) override;

private:
    explicit ElevationFallback(QObject* parent);
};

#endif // ELEVATIONFALLBACK_H
