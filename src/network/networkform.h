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

    // Which interfaces the module of a state (`ufCode`, "35") and maker has besides its cable:
    // São Paulo's SAT has none; the MF-e has a cellular one, and Wi-Fi unless NB-ORBITAL made it.
    Q_INVOKABLE bool wifiAvailable(const QString& ufCode, const QString& maker) const;
    Q_INVOKABLE bool gprsAvailable(const QString& ufCode) const;
};

#endif // NETWORKFORM_H
