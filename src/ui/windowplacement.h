#ifndef WINDOWPLACEMENT_H
#define WINDOWPLACEMENT_H

#include <QList>
#include <QObject>
#include <QRect>

class QWindow;

// Keeps a window reopened from stored geometry on a screen that exists and within its size: a
// stored size larger than the screen (or a position on a screen since unplugged) would otherwise
// put the controls out of reach and cost memory for pixels nobody sees.
class WindowPlacement : public QObject
{
    Q_OBJECT

public:
    explicit WindowPlacement(QObject* parent = nullptr);

    // Moves and shrinks `window` onto the screen that holds most of it, or the primary one.
    Q_INVOKABLE void fit(QWindow* window) const;

    // `stored` fitted into one of `screens` (available areas); `primary` when none overlaps.
    // An empty or negative size takes the whole screen.
    static QRect fitted(const QRect& stored, const QList<QRect>& screens, const QRect& primary);
};

#endif // WINDOWPLACEMENT_H
