#include "ui/enterpressesbuttons.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>

EnterPressesButtons::EnterPressesButtons(QObject* parent) : QObject(parent) {}

bool EnterPressesButtons::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    // Shift+Enter and the like stay with whoever asked for them; held keys repeat nothing.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || key->isAutoRepeat())
        return false;
    // Keys reach the focused item itself; only buttons are translated, so a text field or a page
    // with its own Enter keeps it. A list's row is a button too, but the list decides what Enter
    // does there (a chooser opens the folder).
    auto* item = qobject_cast<QQuickItem*>(watched);
    if (!item || !item->inherits("QQuickAbstractButton") || item->inherits("QQuickItemDelegate") || !item->isEnabled())
        return false;
    QKeyEvent space(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(item, &space);
    return true;
}
