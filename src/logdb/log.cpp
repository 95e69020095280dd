#include "log.h"

#include "eventloopthread.h"

#include <QDebug>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <cstdio>

namespace {
std::atomic<Log*> s_instance{nullptr};
QBasicMutex s_createLock;

void writeToStderr(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    std::fflush(stderr);
}
} // namespace

Log* Log::instance()
{
    Log* log = s_instance.load(std::memory_order_acquire);
    if (log)
        return log;
    QMutexLocker locker(&s_createLock);
    log = s_instance.load(std::memory_order_acquire);
    if (!log)
        log = new Log; // lives as long as the process
    return log;
}

Log::Log() : QObject(nullptr)
{
    // Published before the handler goes in, so the announcement below finds this instance
    // instead of creating a second one.
    s_instance.store(this, std::memory_order_release);
    m_levels.insert(0, QStringLiteral("INFO"));
    m_levels.insert(1, QStringLiteral("DEBG"));
    m_levels.insert(2, QStringLiteral("WARN"));
    m_levels.insert(3, QStringLiteral("ERRO"));
    m_levels.insert(4, QStringLiteral("FALT"));
    m_previousHandler = qInstallMessageHandler(&Log::messageHandler);
    qDebug() << "Instalando captura de logs do Qt.";
}

void Log::messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // A message raised while this thread is already storing one (a failing insert reporting
    // itself) goes to stderr, so it cannot feed itself.
    static thread_local bool s_inHandler = false;
    Log* log = s_instance.load(std::memory_order_acquire);
    if (s_inHandler || !log) {
        writeToStderr(text);
        return;
    }
    s_inHandler = true;
    int level = 1;
    switch (type) {
    case QtDebugMsg:
        level = 1;
        break;
    case QtWarningMsg:
        level = 2;
        break;
    case QtCriticalMsg:
        level = 3;
        break;
    case QtFatalMsg:
        level = 4;
        break;
    case QtInfoMsg:
        level = 0;
        break;
    }
    const QString stored = QStringLiteral("(line %1): %2").arg(QString::number(context.line), text);
    log->addMessage(level, QString::fromUtf8(context.function), stored, 0);
    s_inHandler = false;
    // The process ends right after a fatal message, before the worker could store it.
    if (type == QtFatalMsg)
        writeToStderr(text);
}

void Log::createDatabase(const QString& fileName)
{
    if (m_manager) {
        qDebug() << "Log: database already created";
        return;
    }
    m_manager = new DbManager(fileName); // owned by this instance for the life of the process
    DbManager::registerMetaTypes();
    connect(this, &Log::transaction, m_manager, &DbManager::appendTransLog);
    connect(this, &Log::extrairLog, m_manager, &DbManager::appendExtrairLog);
    connect(this, &Log::message, m_manager, &DbManager::appendMsgLog);
    connect(this, &Log::updateOrvoLogs, m_manager, &DbManager::updateTableById);
    QMutexLocker locker(&m_lock);
    m_holding = true;
}

void Log::createTableMsgLog()
{
    if (m_manager)
        m_manager->createTableMsgLog();
}

void Log::createTableTransaction()
{
    if (m_manager)
        m_manager->createTableTransaction();
}

void Log::createTableExtrairLogs()
{
    if (m_manager)
        m_manager->createTableExtrairLogs();
}

void Log::startThread()
{
    if (!m_manager || m_thread)
        return;
    m_thread = new EventLoopThread(QFileInfo(QStringLiteral(__FILE__)).fileName());
    m_manager->moveToThread(m_thread);
    m_thread->start(QThread::LowPriority);
    {
        QMutexLocker locker(&m_lock);
        m_holding = false;
        for (const HeldMessage& held : qAsConst(m_held))
            emit message(held.level, held.function, held.msg, held.sent);
        m_held.clear();
        m_held.squeeze();
    }
    // Reported again now that MessageTable exists and the rows reach it.
    const QString damage = m_manager->takeDamageReport();
    if (!damage.isEmpty())
        qWarning().noquote() << damage;
}

void Log::addMessage(int level, const QString& function, const QString& msg, int sent)
{
    QMutexLocker locker(&m_lock);
    if (m_holding) {
        // Start-up says little before the thread runs; the bound only guards a runaway.
        if (m_held.size() < 10000)
            m_held.append(HeldMessage{m_levels.value(level), function, msg, sent});
        return;
    }
    emit message(m_levels.value(level), function, msg, sent);
}

void Log::addTransaction(int level, const QString& function, const QString& code, const QString& session,
                         const QString& msg, int msg_size)
{
    if (!m_lock.tryLock(20))
        return;
    const int paren = function.indexOf(QLatin1Char('('));
    const QString name = paren < 0 ? function : function.left(paren);
    emit transaction(m_levels.value(level), name, code, session, msg, msg_size);
    m_lock.unlock();
}

void Log::addExtrairLog(const QString& serialNumber, const QString& dateTime, const QString& process,
                        const QString& type, const QString& details)
{
    if (!m_lock.tryLock(20))
        return;
    emit extrairLog(serialNumber, dateTime, process, type, details);
    m_lock.unlock();
}

void Log::markMessagesSent(int id_first, int id_last)
{
    QMutexLocker locker(&m_lock);
    emit updateOrvoLogs(DbManager::MessageTable, id_first, id_last, 1);
}

QSqlQuery Log::getResult(const QString& sql)
{
    return getResult(sql, QVariantList());
}

QSqlQuery Log::getResult(const QString& sql, const QVariantList& bindValues)
{
    qDebug() << "getResult" << QThread::currentThreadId();
    if (!m_manager)
        return QSqlQuery();
    return m_manager->getResult(sql, bindValues);
}

QJsonArray Log::getResultTable(const QString& sql)
{
    return getResultTable(sql, QVariantList());
}

QJsonArray Log::getResultTable(const QString& sql, const QVariantList& bindValues)
{
    qDebug() << "getResultTable from" << QThread::currentThreadId();
    if (!m_manager)
        return QJsonArray();
    return m_manager->getResultTable(sql, bindValues);
}

QString Log::getTableByName(DbManager::TABLES_DB table)
{
    if (!m_manager)
        return QString();
    return m_manager->getTableByName(table);
}

void Log::flush()
{
    DbManager::flushQueued(m_manager);
}

void Log::shutdown()
{
    if (!m_stopped) {
        m_stopped = true;
        qInstallMessageHandler(m_previousHandler);
    }
    DbManager::stopWorker(m_manager, m_thread);
}
