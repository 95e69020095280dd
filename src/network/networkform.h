#ifndef NETWORKFORM_H
#define NETWORKFORM_H

#include <QObject>
#include <QString>
#include <QVariantList>

// The rules behind the network form: the three priorities kept a permutation while the
// technician picks one, and what a fixed address or a proxy port needs before it can be sent.
class NetworkForm : public QObject
{
    Q_OBJECT

public:
    explicit NetworkForm(QObject* parent = nullptr);

    // The combo indices (0 is priority 1) after the first combo changed to `a`: [a, b, c] with
    // the other two moved so the three stay 1, 2 and 3 in some order.
    Q_INVOKABLE QVariantList definePriority(int a, int b, int c) const;

    // What is wrong with an address as a field masked "000.000.000.000" gives it: empty when it
    // holds four numbers from 0 to 255.
    Q_INVOKABLE QString addressProblem(const QString& address) const;
    Q_INVOKABLE QString portProblem(const QString& port) const;
    // What keeps a text (a password, a name) from going as it is to the module: a "|" would cut
    // the request, a control character has no place in it. Empty when nothing.
    Q_INVOKABLE QString textProblem(const QString& text) const;
};

#endif // NETWORKFORM_H
