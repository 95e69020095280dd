#include "settings/secretstore.h"

#include "logdb/writenotices.h"
#include "process/identity.h"
#include "settings/settingslog.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QMutex>
#include <QSemaphore>
#include <QHash>
#include <QSettings>
#include <QThread>
#include <QVariant>

#include <memory>

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
#include <qt6keychain/keychain.h>
#else
#include <qt5keychain/keychain.h>
#endif

namespace {
// What a keyring call gave back; shared with the keyring's thread, which may answer after the
// caller stopped waiting. The semaphore orders the thread's writes before the caller's reads.
struct Reply
{
    QSemaphore done;
    QKeychain::Error error = QKeychain::OtherError;
    QString errorText;
    QString value;
};

QBasicMutex g_lock;
// Serialises the first use's lookup, so two threads needing a secret at once ask only once.
QBasicMutex g_openLock;
// The keyring's thread and the object the jobs are made beside. Made once and kept until the
// application ends: the keychain library queues its jobs on an object of the first thread that
// used it, so a second thread would wait on a queue nobody serves.
QThread* g_thread = nullptr;
QObject* g_context = nullptr;
bool g_open = false;
// Asked for on first use, and not yet asked.
bool g_wanted = false;
// Reads held for a start that must not wait for the keyring, and the stand-ins they gave.
bool g_holding = false;
QHash<QString, QString> g_held;
// Secrets the keyring holds but did not give this run, with the stand-in the window was shown
// instead: saving that stand-in back is not the technician's choice and must not replace them.
QHash<QString, QString> g_unread;

const QString kProbeName = QStringLiteral("keyring-probe");

void stopThread()
{
    QMutexLocker locker(&g_lock);
    g_open = false;
    g_wanted = false;
    if (!g_thread)
        return;
    g_thread->quit();
    if (!g_thread->wait(SecretStore::kCallLimitMs)) {
        // Destroying a running thread would abort the process, which is ending anyway.
        qCWarning(lcSettings) << "the keyring's thread did not stop; left to the end of the process";
        g_thread = nullptr;
        g_context = nullptr;
        return;
    }
    delete g_thread;
    g_thread = nullptr;
    g_context = nullptr;
}

// Stops using the keyring for the rest of the run, saying why.
void giveUp(const QString& why)
{
    {
        QMutexLocker locker(&g_lock);
        if (!g_open)
            return;
        g_open = false;
    }
    qCWarning(lcSettings).noquote()
        << "system keyring left for the rest of the run:" << why
        << "- activation codes and passwords saved from now on stay enciphered in the settings files";
}

// Runs the job `make` builds on the keyring's thread and waits for its answer; empty when the
// keyring is not in use or did not answer in time.
std::shared_ptr<Reply> call(const std::function<QKeychain::Job*()>& make)
{
    QObject* context = nullptr;
    {
        QMutexLocker locker(&g_lock);
        if (!g_open)
            return nullptr;
        context = g_context;
    }
    auto reply = std::make_shared<Reply>();
    QMetaObject::invokeMethod(
        context,
        [reply, make] {
            QKeychain::Job* job = make();
            QObject::connect(job, &QKeychain::Job::finished, [reply](QKeychain::Job* finished) {
                reply->error = finished->error();
                reply->errorText = finished->errorString();
                if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(finished))
                    reply->value = read->textData();
                reply->done.release();
            });
            job->start();
        },
        Qt::QueuedConnection);
    if (!reply->done.tryAcquire(1, SecretStore::kCallLimitMs)) {
        giveUp(QStringLiteral("it did not answer in %1 s (locked, or waiting for a password)")
                   .arg(SecretStore::kCallLimitMs / 1000));
        return nullptr;
    }
    return reply;
}

std::shared_ptr<Reply> readEntry(const QString& service, const QString& name)
{
    return call([service, name] {
        auto* job = new QKeychain::ReadPasswordJob(service);
        job->setKey(name);
        return job;
    });
}

bool writeEntry(const QString& service, const QString& name, const QString& value)
{
    const std::shared_ptr<Reply> reply = call([service, name, value] {
        auto* job = new QKeychain::WritePasswordJob(service);
        job->setKey(name);
        job->setTextData(value);
        return job;
    });
    if (reply && reply->error == QKeychain::NoError)
        return true;
    if (reply)
        qCWarning(lcSettings).noquote() << "the system keyring did not take" << name << "-" << reply->errorText;
    return false;
}
// Whether the keyring is in use, asking it first when it is wanted on first use.
bool ensureOpen()
{
    {
        QMutexLocker locker(&g_lock);
        if (g_open)
            return true;
        if (!g_wanted)
            return false;
    }
    QMutexLocker opening(&g_openLock);
    bool ask = false;
    {
        QMutexLocker locker(&g_lock);
        ask = g_wanted;
        g_wanted = false;
    }
    if (ask)
        return SecretStore::open();
    return SecretStore::isOpen();
}
} // namespace

bool SecretStore::open()
{
    // Sandboxes (the tests, the demo) keep their secrets out of the user's own keyring.
    if (qEnvironmentVariable("ORVO_KEYRING") == QLatin1String("off")) {
        qCInfo(lcSettings)
            << "system keyring not used (ORVO_KEYRING=off): activation codes and passwords stay enciphered in "
               "the settings files";
        return false;
    }
    {
        QMutexLocker locker(&g_lock);
        if (g_open)
            return true;
        if (!QCoreApplication::instance())
            return false;
        if (!g_thread) {
            g_thread = new QThread;
            g_thread->setObjectName(QStringLiteral("keyring"));
            g_context = new QObject;
            g_context->moveToThread(g_thread);
            QObject::connect(g_thread, &QThread::finished, g_context, &QObject::deleteLater);
            g_thread->start();
            qAddPostRoutine(stopThread);
        }
        g_open = true;
    }
    // A lookup of an entry nobody wrote tells whether there is a keyring that answers.
    const std::shared_ptr<Reply> reply = readEntry(Identity::organization(), kProbeName);
    if (reply && (reply->error == QKeychain::NoError || reply->error == QKeychain::EntryNotFound)) {
        qCInfo(lcSettings) << "system keyring in use: activation codes and passwords are kept there";
        return true;
    }
    if (reply) {
        QMutexLocker locker(&g_lock);
        g_open = false;
    }
    qCWarning(lcSettings).noquote() << "no system keyring"
                                    << (reply ? QStringLiteral("(%1)").arg(reply->errorText) : QString())
                                    << "- activation codes and passwords stay enciphered in the settings files";
    return false;
}

void SecretStore::openOnFirstUse()
{
    if (qEnvironmentVariable("ORVO_KEYRING") == QLatin1String("off")) {
        open();
        return;
    }
    QMutexLocker locker(&g_lock);
    if (!g_open)
        g_wanted = true;
}

void SecretStore::close()
{
    QMutexLocker locker(&g_lock);
    g_open = false;
    g_wanted = false;
}

void SecretStore::holdReads()
{
    QMutexLocker locker(&g_lock);
    g_holding = true;
}

bool SecretStore::releaseReads()
{
    QMutexLocker locker(&g_lock);
    g_holding = false;
    return !g_held.isEmpty();
}

bool SecretStore::isOpen()
{
    QMutexLocker locker(&g_lock);
    return g_open;
}

bool SecretStore::hasUnreadSecrets()
{
    QMutexLocker locker(&g_lock);
    return !g_unread.isEmpty();
}

QString SecretStore::serviceOf(const QSettings& settings)
{
    return settings.organizationName() + QLatin1Char('/') + settings.applicationName();
}

QString SecretStore::nameOf(const QSettings& settings, const QString& key)
{
    const QString group = settings.group();
    return QDir::toNativeSeparators(settings.fileName()) + QLatin1Char(':') +
           (group.isEmpty() ? key : group + QLatin1Char('/') + key);
}

QString SecretStore::markerOf(const QString& key)
{
    return key + QStringLiteral("_KEYRING");
}

QString SecretStore::read(QSettings& settings, const QString& key, const std::function<QString()>& fromFile)
{
    const QString service = serviceOf(settings);
    const QString name = nameOf(settings, key);
    const bool inFile = settings.contains(key);
    const bool marked = settings.value(markerOf(key), false).toBool();
    {
        QMutexLocker locker(&g_lock);
        // Held: a secret that would need the keyring now is asked for later.
        if (g_holding && (inFile || marked) && (g_open || g_wanted)) {
            const QString standIn = fromFile();
            g_held.insert(name, standIn);
            return standIn;
        }
        g_held.remove(name);
    }
    if (inFile) {
        const QString value = fromFile();
        // The file's copy goes only once the keyring holds the value.
        if (ensureOpen() && writeEntry(service, name, value)) {
            settings.remove(key);
            settings.setValue(markerOf(key), true);
            qCInfo(lcSettings).noquote() << "moved into the system keyring:" << name;
        }
        return value;
    }
    // A keyring asked for on first use is not asked about a secret the file says it never took.
    if (marked ? ensureOpen() : isOpen()) {
        const std::shared_ptr<Reply> reply = readEntry(service, name);
        if (reply && reply->error == QKeychain::NoError) {
            QMutexLocker locker(&g_lock);
            g_unread.remove(name);
            return reply->value;
        }
        if (reply && reply->error != QKeychain::EntryNotFound)
            qCWarning(lcSettings).noquote() << "the system keyring did not give" << name << "-" << reply->errorText;
    }
    const QString value = fromFile();
    if (marked) {
        {
            QMutexLocker locker(&g_lock);
            g_unread.insert(name, value);
        }
        WriteNotices::report(QStringLiteral("Um código de ativação ou uma senha guardada no chaveiro do sistema não "
                                            "pôde ser lida (chaveiro ausente, trancado ou sem resposta). O campo "
                                            "aparece vazio, e o valor guardado só é trocado se outro for digitado."));
    }
    return value;
}

void SecretStore::save(QSettings& settings, const QString& key, const QString& value,
                       const std::function<void()>& toFile)
{
    const QString name = nameOf(settings, key);
    {
        QMutexLocker locker(&g_lock);
        // A stand-in shown in place of a secret not read (yet) is not the technician's choice.
        for (QHash<QString, QString>* shown : {&g_unread, &g_held}) {
            const auto standIn = shown->constFind(name);
            if (standIn == shown->constEnd())
                continue;
            if (standIn.value() == value)
                return;
            shown->erase(standIn);
        }
    }
    if (ensureOpen() && writeEntry(serviceOf(settings), name, value)) {
        settings.remove(key);
        settings.setValue(markerOf(key), true);
        return;
    }
    toFile();
}
