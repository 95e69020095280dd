#include "logdb/integritycheck.h"

#include "logdb/logdblog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <climits>
#include <vector>

namespace {
// SQLITE_CORRUPT and SQLITE_NOTADB; any other failure (a busy or locked file) tells nothing.
bool isDamageCode(const QSqlError& error)
{
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("11") || code == QLatin1String("26");
}

// Runs `sql` on a connection of its own; its first rows are the check's findings, "ok" alone
// when there are none.
IntegrityCheck::Verdict runCheck(const QString& path, const QString& sql, QString* reason)
{
    const QString name = QStringLiteral("orvo_check_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    IntegrityCheck::Verdict verdict = IntegrityCheck::Unknown;
    QString why;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // Nothing is written by a check, and a file that is not there is not made by one.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(db);
            if (!query.exec(sql)) {
                why = query.lastError().text();
                if (isDamageCode(query.lastError()))
                    verdict = IntegrityCheck::Damaged;
            } else {
                QStringList findings;
                while (query.next() && findings.size() < 5)
                    findings << query.value(0).toString();
                if (findings == QStringList{QStringLiteral("ok")}) {
                    verdict = IntegrityCheck::Sound;
                } else if (findings.isEmpty() && query.lastError().type() == QSqlError::NoError) {
                    // A query with no rows (the schema read of an empty file) found nothing wrong.
                    verdict = IntegrityCheck::Sound;
                } else if (query.lastError().type() != QSqlError::NoError) {
                    why = query.lastError().text();
                    if (isDamageCode(query.lastError()))
                        verdict = IntegrityCheck::Damaged;
                } else {
                    // Any row from the schema read names an object: only the integrity checks
                    // answer with findings, and those are never "ok" together with others.
                    verdict = sql.startsWith(QLatin1String("PRAGMA")) ? IntegrityCheck::Damaged : IntegrityCheck::Sound;
                    why = findings.join(QStringLiteral("; "));
                }
            }
            query.finish();
            db.close();
        } else {
            why = db.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (reason)
        *reason = why;
    return verdict;
}

// The full check of one file, on a thread of its own.
class BackgroundCheck : public QThread
{
public:
    explicit BackgroundCheck(const QString& path) : m_path(path) { setObjectName(QStringLiteral("IntegrityCheck")); }

protected:
    void run() override
    {
        QString reason;
        if (IntegrityCheck::full(m_path, &reason) != IntegrityCheck::Damaged)
            return;
        // The writers hold the file open: it is moved aside at the next start, before any of
        // them opens it.
        QFile marker(IntegrityCheck::markerPath(m_path));
        if (marker.open(QIODevice::WriteOnly | QIODevice::Truncate))
            marker.write(reason.toUtf8());
        qCWarning(lcLogDb).noquote()
            << QStringLiteral("Damaged database %1 (%2): it is moved aside at the next start").arg(m_path, reason);
    }

private:
    QString m_path;
};

// Files already looked at in this process (two managers share one file at start-up), and the
// checks still running. Lives as long as the process: a check still running at exit is waited
// for, never destroyed under its thread.
struct Checks
{
    QMutex lock;
    bool inBackground = false;
    QSet<QString> checked;
    std::vector<BackgroundCheck*> running;
};

Checks& checks()
{
    static Checks* all = new Checks;
    return *all;
}

void stopAtExit()
{
    IntegrityCheck::stopAll();
}
} // namespace

IntegrityCheck::Verdict IntegrityCheck::quick(const QString& path, QString* reason)
{
    // Reading the schema reads the header and every page the schema lies on: a file that is not
    // a database, or has lost its first pages, fails here in the time of a few reads.
    return runCheck(path, QStringLiteral("SELECT name FROM sqlite_master"), reason);
}

IntegrityCheck::Verdict IntegrityCheck::full(const QString& path, QString* reason)
{
    return runCheck(path, QStringLiteral("PRAGMA integrity_check"), reason);
}

QString IntegrityCheck::markerPath(const QString& path)
{
    return path + QStringLiteral(".damage-found");
}

void IntegrityCheck::atStart(const QString& path)
{
    {
        Checks& all = checks();
        QMutexLocker locker(&all.lock);
        if (all.checked.contains(path))
            return;
        all.checked.insert(path);
    }
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return;

    QString reason;
    QFile marker(markerPath(path));
    if (marker.exists()) {
        if (marker.open(QIODevice::ReadOnly))
            reason = QString::fromUtf8(marker.readAll());
        marker.close();
        if (moveAside(path, reason.isEmpty() ? QStringLiteral("found by the last full check") : reason))
            marker.remove();
        return;
    }
    if (quick(path, &reason) == Damaged) {
        moveAside(path, reason);
        return;
    }

    auto* check = new BackgroundCheck(path); // owned by the list of checks until it is waited for
    {
        Checks& all = checks();
        QMutexLocker locker(&all.lock);
        if (!all.inBackground) {
            delete check;
            return;
        }
        all.running.push_back(check);
    }
    static bool hooked = false;
    if (!hooked && QCoreApplication::instance()) {
        hooked = true;
        qAddPostRoutine(stopAtExit);
    }
    // Below the writers: the check must never hold up a record.
    check->start(QThread::LowestPriority);
}

void IntegrityCheck::setFullCheckInBackground(bool on)
{
    Checks& all = checks();
    QMutexLocker locker(&all.lock);
    all.inBackground = on;
}

bool IntegrityCheck::waitForAll(int ms)
{
    Checks& all = checks();
    QElapsedTimer timer;
    timer.start();
    QMutexLocker locker(&all.lock);
    for (auto it = all.running.begin(); it != all.running.end();) {
        BackgroundCheck* check = *it;
        locker.unlock();
        const bool ended = check->wait(std::max<qint64>(0, ms - timer.elapsed()));
        locker.relock();
        if (!ended)
            return false;
        it = std::find(all.running.begin(), all.running.end(), check);
        if (it != all.running.end()) {
            it = all.running.erase(it);
            delete check;
        }
    }
    return true;
}

void IntegrityCheck::stopAll()
{
    // SQLite's check cannot be stopped from outside through Qt; it reads, so it ends on its own.
    waitForAll(INT_MAX);
}

bool IntegrityCheck::moveAside(const QString& path, const QString& reason)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString aside = path + QStringLiteral(".damaged-") + stamp;
    for (int n = 1; QFile::exists(aside); ++n)
        aside = path + QStringLiteral(".damaged-") + stamp + QLatin1Char('-') + QString::number(n);
    const bool moved = QFile::rename(path, aside);
    if (moved) {
        for (const char* suffix : {"-wal", "-shm"}) {
            const QString side = path + QLatin1String(suffix);
            if (QFile::exists(side))
                QFile::rename(side, aside + QLatin1String(suffix));
        }
        qCWarning(lcLogDb).noquote() << QStringLiteral(
                                            "Damaged database %1 (%2) moved aside to %3; a new one is created")
                                            .arg(path, reason, aside);
    } else {
        qCWarning(lcLogDb).noquote()
            << QStringLiteral("Damaged database %1 (%2) could not be moved aside").arg(path, reason);
    }
    return moved;
}

void IntegrityCheck::forgetChecked()
{
    waitForAll(INT_MAX);
    Checks& all = checks();
    QMutexLocker locker(&all.lock);
    all.checked.clear();
}
