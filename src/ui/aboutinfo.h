#ifndef ABOUTINFO_H
#define ABOUTINFO_H

#include <QObject>
#include <QString>

// What the About dialog says about the build: the Qt the program runs on and the compiler and
// architecture it was built with.
class AboutInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString basedOn READ basedOn CONSTANT)

public:
    explicit AboutInfo(QObject* parent = nullptr);

    // "Baseado em Qt 5.15.8 (GCC 12.2.0, 64 bit)".
    static QString basedOn();
    static QString compiler();
};

#endif // ABOUTINFO_H
