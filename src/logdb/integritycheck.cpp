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
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <vector>

#if defined(Q_OS_UNIX)
#include <dlfcn.h>
#endif

namespace {
// SQLITE_CORRUPT and SQLITE_NOTADB; any other failure (a busy or locked file) tells nothing.
bool isDamageCode(const QSqlError& error)
{
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("11") || code == QLatin1String("26");
}

// sqlite3_interrupt, taken from the very SQLite library the connection's driver uses: looked up
// from the driver's own module and its dependencies. Null where the driver keeps a copy of SQLite
// to itself, or on systems without a dynamic loader to ask.
using InterruptFunction = void (*)(void*);

InterruptFunction interruptFunctionOf(const QSqlDriver* driver)
{
#if defined(Q_OS_UNIX)
    Dl_info module{};
    // The driver's first word points into its class's table, which lies in the driver's module.
    if (!driver || !dladdr(*reinterpret_cast<void* const*>(driver), &module) || !module.dli_fname)
        return nullptr;
    void* library = dlopen(module.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (!library)
        return nullptr;
    void* symbol = dlsym(library, "sqlite3_interrupt");
    // Only the reference taken here goes; the driver keeps its module loaded.
    dlclose(library);
    InterruptFunction interrupt = nullptr;
    static_assert(sizeof(interrupt) == sizeof(symbol), "function and object pointers differ in size");
    std::memcpy(&interrupt, &symbol, sizeof(interrupt));
    return interrupt;
#else
    Q_UNUSED(driver)
    return nullptr;
#endif
}

// How a running check is stopped from another thread: the connection's handle is known here only
// while it is open, so an interruption never reaches a closed connection.
struct Stopper
{
    QMutex lock;
    std::atomic<bool> stopped{false};
    void* handle = nullptr;
    InterruptFunction interrupt = nullptr;

    void stop()
    {
        QMutexLocker locker(&lock);
        stopped.store(true);
        if (handle && interrupt)
            interrupt(handle);
    }
    // Under the lock: false when the check is stopped already and must not begin.
    bool attach(const QSqlDriver* driver)
    {
        QMutexLocker locker(&lock);
        if (stopped.load())
            return false;
        const QVariant native = driver ? driver->handle() : QVariant();
        if (native.isValid() && qstrcmp(native.typeName(), "sqlite3*") == 0) {
            handle = *static_cast<void* const*>(native.constData());
            interrupt = interruptFunctionOf(driver);
        }
        if (!interrupt)
            qCDebug(lcLogDb) << "the database check cannot be interrupted here: it runs to its end";
        return true;
    }
    void detach()
    {
        QMutexLocker locker(&lock);
        handle = nullptr;
    }
};

// Runs `sql` on a connection of its own; its first rows are the check's findings, "ok" alone
// when there are none. With a `stopper`, the statement can be interrupted (SQLite then answers
// SQLITE_INTERRUPT, which tells nothing about the file).
IntegrityCheck::Verdict runCheck(const QString& path, const QString& sql, QString* reason, Stopper* stopper = nullptr)
{
    const QString name = QStringLiteral("orvo_check_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    IntegrityCheck::Verdict verdict = IntegrityCheck::Unknown;
    QString why;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // Nothing is written by a check, and a file that is not there is not made by one.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open() && stopper && !stopper->attach(db.driver())) {
            why = QStringLiteral("interrupted");
            db.close();
        } else if (db.isOpen()) {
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
            if (stopper)
                stopper->detach();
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

    // Interrupts the check; it then acts on nothing. Called again while waiting: an interruption
    // that came just before SQLite began the statement would be forgotten by it.
    void stop() { m_stopper.stop(); }

protected:
    void run() override
    {
        QString reason;
        const IntegrityCheck::Verdict verdict =
            runCheck(m_path, QStringLiteral("PRAGMA integrity_check"), &reason, &m_stopper);
        if (m_stopper.stopped.load()) {
            qCInfo(lcLogDb).noquote() << QStringLiteral("Full check of %1 interrupted: the program ends").arg(m_path);
            return;
        }
        if (verdict != IntegrityCheck::Damaged)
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
    Stopper m_stopper;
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
    // A check that cannot be interrupted (no SQLite library to reach) only reads: it ends on its own.
    for (;;) {
        {
            Checks& all = checks();
            QMutexLocker locker(&all.lock);
            for (BackgroundCheck* check : all.running)
                check->stop();
        }
        if (waitForAll(20))
            return;
    }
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
