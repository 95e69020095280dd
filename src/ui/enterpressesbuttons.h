#ifndef ENTERPRESSESBUTTONS_H
#define ENTERPRESSESBUTTONS_H

#include <QObject>

// Qt Quick's buttons answer Space only; a technician at a counter presses Enter. Installed on the
// application, it hands Enter (and the keypad's Enter) on a focused button to the button as
// Space, so every button, switch and check box of every page and dialog answers both.
class EnterPressesButtons : public QObject
{
    Q_OBJECT

public:
    explicit EnterPressesButtons(QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;
};

#endif // ENTERPRESSESBUTTONS_H
