#ifndef SIMHOOKS_H
#define SIMHOOKS_H

#include "orvotest.h"

#include <QObject>
#include <QTcpServer>
#include <QVariant>

// The substitute driver's test hooks and the sandbox, as the QML tests see them (context object
// `OrvoSim`): what the driver was last called with, the next answer of a function, and the
// stored settings to compare with what a page shows.
class SimHooks : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString path READ path CONSTANT)
    Q_PROPERTY(QString root READ root CONSTANT)

public:
    SimHooks(const QString& root, QObject* parent = nullptr);

    QString path() const;
    QString root() const { return m_root; }

    // The last call that reached the driver, "Function|arg|...".
    Q_INVOKABLE QString lastCall();
    Q_INVOKABLE void setNextAnswer(const QString& function, const QString& answer);
    Q_INVOKABLE void setNextNull(const QString& function);
    Q_INVOKABLE void setNextDelay(const QString& function, int ms);
    // Clears the hooks above, keeps the module.
    Q_INVOKABLE void reset();
    // A new, not activated module.
    Q_INVOKABLE void factoryReset();

    // A value as stored in the settings of organization "NB-ORBITAL", `application` ("zev" or
    // "Ativador Orvo"); `key` may hold a group ("GROUP/KEY").
    Q_INVOKABLE QVariant storedValue(const QString& application, const QString& key) const;
    // Writes a value as an earlier run (or a damaged file) left it; an undefined value removes it.
    Q_INVOKABLE void setStoredValue(const QString& application, const QString& key, const QVariant& value) const;
    Q_INVOKABLE QString readTextFile(const QString& path) const;
    Q_INVOKABLE bool fileExists(const QString& path) const;
    // Writes `text` (UTF-8) to `path`, replacing it and making the folders on the way; the faults
    // the driver reads live in root + "/simulator/fault".
    Q_INVOKABLE bool writeTextFile(const QString& path, const QString& text) const;
    Q_INVOKABLE bool removeFile(const QString& path) const;
    // The process's current folder, where relative paths (a saved log) land.
    Q_INVOKABLE QString currentPath() const;
    Q_INVOKABLE bool setCurrentPath(const QString& path) const;
    Q_INVOKABLE bool makePath(const QString& path) const;
    Q_INVOKABLE bool removePath(const QString& path) const;

    // Quick Test puts its own message handler in place of the program log's: from this call on,
    // messages go to both, so a test can look for what the program would have logged.
    Q_INVOKABLE void captureLog();
    // How many rows of the program's log (messages and driver transactions) hold `text`, once
    // everything logged so far is in the database; -1 when the log could not be read.
    Q_INVOKABLE int logCount(const QString& text) const;
    // The driver library the module control uses now (process-wide, as the pages set it).
    Q_INVOKABLE QString driverInForce() const;
    // The controls under `root` that the keyboard reaches (visible, enabled, in the Tab chain)
    // and that a screen reader could not name in words: no accessible name, or only glyphs.
    // Each as "Type objectName \"text\"".
    Q_INVOKABLE QStringList unnamedControls(QObject* root) const;
    // The value of an environment variable of the test program; empty when it is not set.
    Q_INVOKABLE QString environment(const QString& name) const;
    // The version of the Qt the test runs on ("5.15.8", "6.4.2").
    Q_INVOKABLE QString qtVersion() const { return QString::fromLatin1(qVersion()); }
    // Copies a file, making the folders on the way; false when it could not.
    Q_INVOKABLE bool copyFile(const QString& from, const QString& to) const;

    // A listener on 127.0.0.1 that counts the connections made to it: a page that obeys markup
    // from an answer (an image to fetch) shows up here. Returns its port.
    Q_INVOKABLE int listen();
    Q_INVOKABLE int connectionsSeen() const { return m_connections; }

private:
    QTcpServer* m_listener = nullptr;
    int m_connections = 0;
    QString m_root;
    OrvoTest::Simulator m_sim;
    bool m_loaded = false;
};

#endif // SIMHOOKS_H
