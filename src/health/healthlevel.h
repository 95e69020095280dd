#ifndef HEALTHLEVEL_H
#define HEALTHLEVEL_H

#include <QString>

// How a finding about a module's health stands, from fine to stopping the shop's sales.
class HealthLevel
{
public:
    enum Level
    {
        Ok = 0,
        Attention = 1,
        Critical = 2
    };

    // "ok", "atenção", "crítico".
    static QString name(Level level);
    // The level a name stands for (Ok for anything unknown).
    static Level fromName(const QString& name);
    static Level worst(Level a, Level b) { return a > b ? a : b; }
};

#endif // HEALTHLEVEL_H
