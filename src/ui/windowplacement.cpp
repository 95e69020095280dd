/*
 * Keeps a window's geometry on a screen. fitted picks the available area that overlaps the stored
 * rectangle most, or the primary one when none overlaps. It then caps the size to that area and
 * clamps the position inside it. fit collects every screen's available geometry and applies the
 * result only when it differs from the window's own.
 */
#include "ui/windowplacement.h"

#include "ui/uilog.h"

#include <QDebug>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>

WindowPlacement::WindowPlacement(QObject* parent) : QObject(parent) {}

QRect WindowPlacement::fitted(const QRect& stored, const QList<QRect>& screens, const QRect& primary)
{
    QRect screen = primary;
    qint64 best = 0;
    for (const QRect& candidate : screens) {
        const QRect common = candidate.intersected(stored);
        // The area is computed in 64 bits so a large product cannot overflow int; a disjoint
        // screen scores zero, and only a strictly larger area wins, so on a tie the earlier screen
        // stays.
        const qint64 area = common.isValid() ? qint64(common.width()) * common.height() : 0;
        if (area > best) {
            best = area;
            screen = candidate;
        }
    }
    // With no overlapping screen and no valid primary there is nothing to fit into, so the stored
    // rectangle stays as it is.
    if (!screen.isValid())
        return stored;

    const int width = stored.width() > 0 ? std::min(stored.width(), screen.width()) : screen.width();
    const int height = stored.height() > 0 ? std::min(stored.height(), screen.height()) : screen.height();
    // The width is already no larger than the screen's, so the clamp's bounds are ordered; for
    // example, on a 1920x1080 screen at 0,0, a stored 800x600 at x 1800 moves to x 1120.
    const int x = std::clamp(stored.x(), screen.left(), screen.left() + screen.width() - width);
    const int y = std::clamp(stored.y(), screen.top(), screen.top() + screen.height() - height);
    return QRect(x, y, width, height);
}

void WindowPlacement::fit(QWindow* window) const
{
    if (!window)
        return;
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QRect stored = window->geometry();
    const QRect fitted = WindowPlacement::fitted(stored, screens, primary ? primary->availableGeometry() : QRect());
    // Only a changed rectangle is set, and it is logged at debug level.
    if (fitted != stored) {
        qCDebug(lcUi) << Q_FUNC_INFO << "stored" << stored << "fitted" << fitted;
        window->setGeometry(fitted);
    }
}
