#include "fiscal/sessioncounter.h"

#include "fiscal/fiscallog.h"
#include "process/identity.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QStandardPaths>

namespace {
const QString kKey = QStringLiteral("SECTION/SECTION");

QSettings* openSettings()
{
    return new QSettings(QSettings::NativeFormat, QSettings::UserScope, Identity::organization(),
                         Identity::application());
}

// Another process of this user (a second program on the same settings) reserves its blocks under
// the same lock, so two never reserve the same numbers.
QString lockPath(const QSettings& settings)
{
    const QFileInfo file(settings.fileName());
    if (file.isAbsolute())
        return file.absoluteFilePath() + QStringLiteral(".session-lock");
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return folder + QLatin1Char('/') + Identity::organization() + QStringLiteral("/session.lock");
}

uint after(uint number, uint steps)
{
    return uint((quint64(number) + steps - 1) % SessionCounter::kLast) + 1;
}
} // namespace

SessionCounter* SessionCounter::instance()
{
    static SessionCounter counter;
    return &counter;
}

SessionCounter::SessionCounter(int blockSize) : m_blockSize(qMax(1, blockSize)) {}

QString SessionCounter::format(uint number)
{
    return QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0'));
}

bool SessionCounter::reserve(QString* error)
{
    QScopedPointer<QSettings> settings(openSettings());
    const QString path = QDir::toNativeSeparators(settings->fileName());
    auto fail = [&](const QString& why) {
        qCWarning(lcFiscal).noquote() << "SessionCounter: no session number could be reserved:" << why << path;
        if (error)
            *error = QStringLiteral("O número de sessão não pôde ser gravado nas configurações (%1); nada foi "
                                    "enviado ao módulo.")
                         .arg(path);
        return false;
    };

    const QString lock = lockPath(*settings);
    QDir().mkpath(QFileInfo(lock).absolutePath());
    QLockFile guard(lock);
    // A holder that was killed is seen at once by its process number; one killed before it could
    // write that number leaves an empty lock, taken as stale after a few seconds.
    guard.setStaleLockTime(3000);
    if (!guard.tryLock(10000))
        return fail(QStringLiteral("lock %1 (%2)").arg(lock).arg(int(guard.error())));

    settings->sync(); // what another process wrote since
    bool ok = false;
    uint stored = settings->value(kKey).toUInt(&ok);
    if (!ok || stored > kLast)
        stored = 0;
    // Another process only ever moves the value on: what it holds was possibly handed out.
    const uint end = after(stored, uint(m_blockSize));
    settings->setValue(kKey, end);
    settings->sync();
    if (settings->status() != QSettings::NoError)
        return fail(QStringLiteral("settings status %1").arg(int(settings->status())));

    m_last = stored;
    m_reserved = end;
    m_left = m_blockSize;
    return true;
}

uint SessionCounter::next(QString* error)
{
    QMutexLocker lock(&m_mutex);
    if (m_left <= 0 && !reserve(error))
        return 0;
    m_last = after(m_last, 1);
    --m_left;
    return m_last;
}

void SessionCounter::release()
{
    QMutexLocker lock(&m_mutex);
    if (m_reserved == 0)
        return;
    QScopedPointer<QSettings> settings(openSettings());
    QLockFile guard(lockPath(*settings));
    guard.setStaleLockTime(3000);
    if (guard.tryLock(2000)) {
        settings->sync();
        // Another process that reserved after this one has moved the value on: it stays.
        if (settings->value(kKey).toUInt() == m_reserved && m_last != m_reserved) {
            settings->setValue(kKey, m_last);
            settings->sync();
        }
    }
    m_reserved = 0;
    m_left = 0;
}

void SessionCounter::reload()
{
    QMutexLocker lock(&m_mutex);
    m_reserved = 0;
    m_left = 0;
    m_last = 0;
}
