/*
 * Holds the network page's form rules as const Q_INVOKABLE methods that keep no state between
 * calls. Each takes field values and returns a corrected value, a message or a flag. An empty
 * message means the input passed.
 */
#include "network/networkform.h"

#include "logdb/secretmask.h"

#include <QStringList>

NetworkForm::NetworkForm(QObject* parent) : QObject(parent) {}

QVariantList NetworkForm::definePriority(int a, int b, int c) const
{
    if (a == 0) {
        b = 1;
        c = 2;
    } else if (a == 1) {
        // When the new value 1 clashes with another combo, that combo takes the index the other
        // two leave free. For example, a=1, b=1, c=2 gives [1, 0, 2], and a=1, b=2, c=1 gives [1,
        // 2, 0].
        if (a == b && a < c)
            b = 0;
        else if (a == b && a > c)
            b = 2;
        else if (a > b && a == c)
            c = 2;
        else if (a < b && a == c)
            c = 0;
    } else if (a == 2) {
        // With a=2, both clash cases set both other combos. For example, b=1, c=2 gives [2, 0, 1].
        // Inputs with no clash, or with a outside 0..2, come back unchanged.
        if (a > b && a == c) {
            c = 1;
            b = 0;
        } else if (a == b && a > c) {
            b = 1;
            c = 0;
        }
    }
    return QVariantList{a, b, c};
}

QString NetworkForm::addressProblem(const QString& address) const
{
    const QStringList parts = address.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return tr("endereço incompleto");
    for (const QString& part : parts) {
        const QString number = part.trimmed();
        if (number.isEmpty())
            return tr("endereço incompleto");
        bool ok = false;
        const int value = number.toInt(&ok);
        if (!ok || value < 0 || value > 255)
            return tr("cada número do endereço vai de 0 a 255");
    }
    return QString();
}

QString NetworkForm::portProblem(const QString& port) const
{
    bool ok = false;
    const int value = port.trimmed().toInt(&ok);
    if (port.trimmed().isEmpty() || !ok || value < 0 || value > 65535)
        return tr("a porta vai de 0 a 65535");
    return QString();
}

QString NetworkForm::textProblem(const QString& text) const
{
    return SecretMask::textProblem(text);
}

bool NetworkForm::wifiAvailable(const QString& ufCode, const QString& maker) const
{
    // Wi-Fi also needs cellular support, and is refused for one maker's module.
    return gprsAvailable(ufCode) && maker != QLatin1String("NB-ORBITAL");
}

bool NetworkForm::gprsAvailable(const QString& ufCode) const
{
    return ufCode != QLatin1String("35");
}
