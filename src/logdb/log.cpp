/*
 * Stores the program's log messages, driver transactions and module log lines in ring tables of
 * one database, through a single process-wide Log that also takes over Qt's message handler.
 * Producers on any thread emit a signal for live listeners, then put a bounded Record into a
 * per-table queue under m_queueLock; postDrain schedules drain() on the manager's worker thread,
 * which writes the batches and frees room. commitTransaction uses a separate urgent list so its
 * caller can wait until its record is committed. The order is start() (database, tables, then
 * worker thread), any number of additions, then shutdown(), which restores the old handler,
 * flushes and stops the worker.
 */
#include "logdb/log.h"

#include "logdb/logdblog.h"
#include "logdb/secretmask.h"

#include <QDebug>
#include <QFileInfo>
#include <QMetaMethod>
#include <QThread>

#include <atomic>
#include <cstdio>

namespace {
// Read by the message handler without taking any lock; set by the constructor itself, so it is
// non-null from the moment construction begins.
std::atomic<Log*> s_instance{nullptr};
QBasicMutex s_createLock;

// Flushed at once because after a fatal message the process ends before buffered output would be
// written.
void writeToStderr(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    std::fflush(stderr);
}

// Keeps everything before the first parenthesis, e.g. "void Foo::bar(int)" becomes "void
// Foo::bar"; a name without one is returned whole.
QString functionName(const QString& function)
{
    const int paren = function.indexOf(QLatin1Char('('));
    return paren < 0 ? function : function.left(paren);
}

// Every stored text goes through DbManager::storedText with the limit kMaxTextChars, so each field
// of a queued Record has a known upper size.
QString bounded(const QString& text)
{
    return DbManager::storedText(text, Log::kMaxTextChars);
}

// Any table other than messages and transactions, ExtrairLogsTable included, uses the
// extracted-log bound.
int queueBound(DbManager::TABLES_DB table)
{
    switch (table) {
    case DbManager::MessageTable:
        return Log::kMaxQueuedMessages;
    case DbManager::TransactionTable:
        return Log::kMaxQueuedTransactions;
    default:
        return Log::kMaxQueuedExtracted;
    }
}
} // namespace

// Double-checked creation: the fast path takes no lock, and the second load under s_createLock
// keeps two threads from both constructing; the constructor stores the pointer, so nothing is
// stored here.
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

Log* Log::start(const QString& fileName)
{
    Log* log = instance();
    log->createDatabase(fileName);
    log->createTableMsgLog();
    log->createTableTransaction();
    log->createTableExtrairLogs();
    log->startThread();
    return log;
}

// The announcement at the end passes through messageHandler, but m_accepting is still false, so it
// reaches listeners of `message` and is not queued for the database.
Log::Log() : DbOwner(QFileInfo(QStringLiteral(__FILE__)).fileName(), QThread::LowPriority)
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
    qCDebug(lcLogDb) << "Instalando captura de logs do Qt.";
}

// The guard is thread-local: another thread logging at the same time still stores its message
// normally.
void Log::messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // A message raised while this thread is already storing one (a listener of `message`
    // reporting itself) goes to stderr, so it cannot feed itself.
    static thread_local bool s_inHandler = false;
    Log* log = s_instance.load(std::memory_order_acquire);
    // No secret leaves the program in a message, whatever printed it (a driver's own output too).
    const QString masked = SecretMask::mask(text);
    if (s_inHandler || !log) {
        writeToStderr(masked);
        return;
    }
    s_inHandler = true;
    // Qt's type picks an index into m_levels, e.g. QtWarningMsg gives 2, stored as "WARN"; a type
    // outside the switch keeps 1 ("DEBG").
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
    const QString stored = QStringLiteral("(line %1): %2").arg(QString::number(context.line), bounded(masked));
    log->addMessage(level, QString::fromUtf8(context.function), stored, 0);
    s_inHandler = false;
    // The process ends right after a fatal message, before the worker could store it.
    if (type == QtFatalMsg)
        writeToStderr(masked);
}

// An estimate for the byte limit of the queues: the record itself plus two bytes per character,
// e.g. texts "WARN", "f" and "abc" add 16 bytes. drain subtracts the same amount it added in
// enqueue.
qint64 Log::Record::bytes() const
{
    qint64 size = sizeof(Record);
    for (const QString& text : texts)
        size += text.size() * qint64(sizeof(QChar));
    return size;
}

// From here until startThread, records only accumulate: waitForRoom does not block while the
// worker is not running, so just the per-table bounds limit them. If the manager cannot be made,
// accepting stays on with no worker to drain.
void Log::createDatabase(const QString& fileName)
{
    {
        // What the manager says while it and its tables are being made is kept for the tables.
        QMutexLocker locker(&m_queueLock);
        m_accepting = true;
    }
    if (!createManager(fileName))
        return;
    DbManager* db = manager();
    // The lambda's context object is db, so writeSent runs in db's thread whatever thread emits
    // updateOrvoLogs.
    connect(this, &Log::updateOrvoLogs, db, [db](DbManager::TABLES_DB table, int id_first, int id_last, int sent) {
        writeSent(*db, table, id_first, id_last, sent);
    });
    connect(DbManager::notices(), &DbNotices::unwritable, this, &Log::databaseUnwritable);
}

void Log::createTableMsgLog()
{
    if (manager())
        createMessageTable(*manager());
}

void Log::createTableTransaction()
{
    if (manager())
        createTransactionTable(*manager());
}

void Log::createTableExtrairLogs()
{
    if (manager())
        createExtractedTable(*manager());
}

void Log::createSchema(DbManager& db)
{
    createMessageTable(db);
    createTransactionTable(db);
    createExtractedTable(db);
}

void Log::createTransactionTable(DbManager& db)
{
    // The last argument is the ring's size; the queue bounds in queueBound stand beside these
    // sizes so a flood cannot queue more rows than the ring would keep.
    db.createRingTable(DbManager::TransactionTable,
                       DbManager::timestampColumn() +
                           QStringLiteral("src VARCHAR(50), lv_log CHAR(4), function VARCHAR(50), code VARCHAR(30), "
                                          "session CHAR(6), msg TEXT, msg_size INTEGER"),
                       5000);
}

void Log::createExtractedTable(DbManager& db)
{
    db.createRingTable(DbManager::ExtrairLogsTable,
                       QStringLiteral("serialnumber VARCHAR(50) NOT NULL, datetime VARCHAR(14), process VARCHAR(20), "
                                      "type VARCHAR(10), details TEXT"),
                       5000);
}

void Log::createMessageTable(DbManager& db)
{
    db.createRingTable(DbManager::MessageTable,
                       DbManager::timestampColumn() +
                           QStringLiteral("lv_log CHAR(4), function VARCHAR(50), msg TEXT, sent INTEGER"),
                       10000);
}

void Log::writeMessage(DbManager& db, const QString& level, const QString& function, const QString& msg, int sent)
{
    db.write(QStringLiteral("INSERT INTO %1 (lv_log, function, msg, sent) VALUES (:lv, :func, :msg, :sent)")
                 .arg(db.getTableByName(DbManager::MessageTable)),
             {level, function, msg, sent}, QStringLiteral("add log failed: "));
}

void Log::writeTransaction(DbManager& db, const QString& level, const QString& function, const QString& code,
                           const QString& session, const QString& msg, int msg_size)
{
    qCDebug(lcLogDb) << "writeTransaction" << function << code << session;
    // The source column stays in the stored files; this program leaves it empty.
    db.write(QStringLiteral("INSERT INTO %1 (src, lv_log, function, code, session, msg, msg_size) "
                            "VALUES (:src, :lv, :func, :cod, :ses, :msg, :msg_s)")
                 .arg(db.getTableByName(DbManager::TransactionTable)),
             {QString(), level, function, code, session, msg, msg_size}, QStringLiteral("add log failed: "));
}

void Log::writeExtracted(DbManager& db, const QString& serialNumber, const QString& dateTime, const QString& process,
                         const QString& type, const QString& details)
{
    // A row with an empty serial number is never written; it is only reported at debug level.
    if (serialNumber.isEmpty()) {
        qCDebug(lcLogDb) << "add log failed: name cannot be empty";
        return;
    }
    db.write(QStringLiteral("INSERT INTO %1 (serialnumber, datetime, process, type, details) VALUES (?,?,?,?,?)")
                 .arg(db.getTableByName(DbManager::ExtrairLogsTable)),
             {serialNumber, dateTime, process, type, details}, QStringLiteral("add log failed: "));
}

// Setting m_running and posting the first drain under the lock drains whatever was queued while
// the tables were being made.
void Log::startThread()
{
    if (!startWorker())
        return;
    {
        QMutexLocker locker(&m_queueLock);
        m_running = true;
        postDrain();
    }
}

// Caller holds m_queueLock. m_drainPosted keeps at most one drain pending; drain clears it after
// taking the queues, so records added while it writes post the next one.
void Log::postDrain()
{
    if (!m_running || m_drainPosted)
        return;
    m_drainPosted = true;
    QMetaObject::invokeMethod(
        manager(), [this] { drain(); }, Qt::QueuedConnection);
}

bool Log::isWriterThread() const
{
    return worker() && QThread::currentThread() == worker();
}

// The writer thread never waits here, since it is the one that frees room, and nothing waits while
// the worker is not running; shutdown wakes waiters after clearing m_running.
void Log::waitForRoom()
{
    while (m_queuedBytes >= kMaxQueueBytes && m_running && !isWriterThread())
        m_room.wait(&m_queueLock);
}

// Caller holds m_queueLock. At the table's bound the oldest record goes and is counted: with a
// bound of N and N queued, the size stays N and one skip is added, reported later by drain.
void Log::enqueue(Record&& record)
{
    const DbManager::TABLES_DB table = record.table;
    std::deque<Record>& queue = m_queues[table];
    if (int(queue.size()) >= queueBound(table)) {
        // The ring would delete the oldest before anyone could read it.
        m_queuedBytes -= queue.front().bytes();
        queue.pop_front();
        ++m_skipped[table];
    }
    m_queuedBytes += record.bytes();
    queue.push_back(std::move(record));
    postDrain();
}

// Records are taken under the lock but written outside it, so producers keep queuing meanwhile;
// waiters are released only after commitPending, so a released caller's record is already
// committed.
void Log::writeUrgent()
{
    std::deque<Urgent> urgent;
    {
        QMutexLocker locker(&m_queueLock);
        if (m_urgent.empty())
            return;
        urgent.swap(m_urgent);
    }
    DbManager* db = manager();
    for (const Urgent& u : urgent) {
        const Record& r = u.record;
        writeTransaction(*db, r.texts[0], r.texts[1], r.texts[2], r.texts[3], r.texts[4], r.number);
    }
    db->commitPending();
    for (Urgent& u : urgent)
        u.written->set_value();
}

// Runs on the worker thread, or on the caller's when the worker is not running. Taking the queues
// and skip counts by swap keeps the lock short; tables are written in a fixed order, messages
// first.
void Log::drain()
{
    std::deque<Record> batch[DbManager::TABLES_COUNT];
    qint64 skipped[DbManager::TABLES_COUNT] = {};
    writeUrgent();
    {
        QMutexLocker locker(&m_queueLock);
        for (int table = 0; table < DbManager::TABLES_COUNT; ++table) {
            batch[table].swap(m_queues[table]);
            skipped[table] = m_skipped[table];
            m_skipped[table] = 0;
        }
        m_drainPosted = false;
    }
    DbManager* db = manager();
    qint64 written = 0;
    int rows = 0;
    // A request waiting for its record is served between rows of a long batch, not after it.
    auto between = [this, &rows]() {
        // The counter is tested after incrementing, so urgent records are served after rows 64,
        // 128, 192 and so on.
        if ((++rows & 63) == 0)
            writeUrgent();
    };
    for (const Record& r : batch[DbManager::MessageTable]) {
        writeMessage(*db, r.texts[0], r.texts[1], r.texts[2], r.number);
        written += r.bytes();
        between();
    }
    for (const Record& r : batch[DbManager::TransactionTable]) {
        writeTransaction(*db, r.texts[0], r.texts[1], r.texts[2], r.texts[3], r.texts[4], r.number);
        written += r.bytes();
        between();
    }
    for (const Record& r : batch[DbManager::ExtrairLogsTable]) {
        writeExtracted(*db, r.texts[0], r.texts[1], r.texts[2], r.texts[3], r.texts[4]);
        written += r.bytes();
        between();
    }
    // Written last: the newest row of the ring stays longest.
    if (skipped[DbManager::MessageTable] + skipped[DbManager::TransactionTable] + skipped[DbManager::ExtrairLogsTable] >
        0)
        writeMessage(*db, m_levels.value(2), QString::fromUtf8(Q_FUNC_INFO),
                     QStringLiteral("(line %1): Registros mais antigos não gravados numa enxurrada de registros "
                                    "(as tabelas os apagariam): %2 mensagens, %3 transações, %4 linhas do log do "
                                    "módulo")
                         .arg(__LINE__)
                         .arg(skipped[DbManager::MessageTable])
                         .arg(skipped[DbManager::TransactionTable])
                         .arg(skipped[DbManager::ExtrairLogsTable]),
                     0);
    // Serves any urgent record that arrived while the last rows or the skip notice were being
    // written.
    writeUrgent();
    QMutexLocker locker(&m_queueLock);
    // Room is given back only after the rows are written, so the byte limit counts records still
    // being written, and producers blocked in waitForRoom wake here.
    m_queuedBytes -= written;
    m_room.wakeAll();
}

// m_lock is held across the emission and the wait for room, so messages and extracted lines go out
// to listeners and into the queue one at a time and in the same order.
void Log::addMessage(int level, const QString& function, const QString& msg, int sent)
{
    QMutexLocker emission(&m_lock);
    const QString name = m_levels.value(level);
    emit message(name, function, msg, sent);
    QMutexLocker locker(&m_queueLock);
    if (!m_accepting || m_stopped)
        return;
    waitForRoom();
    enqueue(Record{DbManager::MessageTable, {name, bounded(function), bounded(msg)}, sent});
}

// A driver transaction is never dropped: it waits for no message, and for no room in the queue
// either (its own queue is bounded by the ring's size).
void Log::addTransaction(int level, const QString& function, const QString& code, const QString& session,
                         const QString& rawMsg, int msg_size)
{
    // Requests and answers are masked by the secrets' text, whatever field a driver put them in.
    const QString msg = SecretMask::mask(rawMsg);
    const QString name = functionName(function);
    {
        QMutexLocker emission(&m_transactionLock);
        emit transaction(m_levels.value(level), name, code, session, msg, msg_size);
    }
    QMutexLocker locker(&m_queueLock);
    if (m_accepting && !m_stopped)
        enqueue(Record{DbManager::TransactionTable,
                       {m_levels.value(level), bounded(name), bounded(code), bounded(session), bounded(msg)},
                       msg_size});
}

void Log::addLongTransaction(int level, const QString& function, const QString& code, const QString& session,
                             QStringView msg, int msg_size)
{
    static const QMetaMethod transactionSignal = QMetaMethod::fromSignal(&Log::transaction);
    // The long text is copied and masked only when needed: when it fits the limit, when someone
    // listens to `transaction`, or when a secret occurs in it. Otherwise no one sees it unmasked
    // and only its stored part is taken from the view.
    if (msg.size() <= kMaxTextChars || isSignalConnected(transactionSignal) || SecretMask::occursIn(msg)) {
        addTransaction(level, function, code, session, msg.toString(), msg_size);
        return;
    }
    QMutexLocker locker(&m_queueLock);
    if (m_accepting && !m_stopped)
        enqueue(Record{DbManager::TransactionTable,
                       {m_levels.value(level), bounded(functionName(function)), bounded(code), bounded(session),
                        DbManager::storedText(msg, kMaxTextChars)},
                       msg_size});
}

void Log::commitTransaction(int level, const QString& function, const QString& code, const QString& session,
                            const QString& rawMsg, int msg_size)
{
    const QString msg = SecretMask::mask(rawMsg);
    const QString name = functionName(function);
    {
        QMutexLocker emission(&m_transactionLock);
        emit transaction(m_levels.value(level), name, code, session, msg, msg_size);
    }
    Record record{DbManager::TransactionTable,
                  {m_levels.value(level), bounded(name), bounded(code), bounded(session), bounded(msg)},
                  msg_size};
    std::future<void> written;
    {
        QMutexLocker locker(&m_queueLock);
        if (!m_accepting || m_stopped)
            return;
        // Waiting here would deadlock on the writer thread, and without a running worker no drain
        // would come, so the record is then queued like any other and the call returns at once.
        if (!m_running || isWriterThread()) {
            enqueue(std::move(record));
            return;
        }
        auto promise = std::make_shared<std::promise<void>>();
        written = promise->get_future();
        m_urgent.push_back(Urgent{std::move(record), promise});
        postDrain();
    }
    // A writer that does not get to it in this time is stuck on the disk; the request goes on, and
    // the record is still written when the disk answers.
    if (written.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
        qCWarning(lcLogDb).noquote() << Q_FUNC_INFO << "the request's record is not in the file yet:" << code
                                     << session;
}

void Log::addExtrairLog(const QString& serialNumber, const QString& dateTime, const QString& process,
                        const QString& type, const QString& details)
{
    // If m_lock is busy for more than 20 ms, the line is dropped entirely: neither emitted nor
    // stored.
    if (!m_lock.tryLock(20))
        return;
    emit extrairLog(serialNumber, dateTime, process, type, details);
    {
        QMutexLocker locker(&m_queueLock);
        if (m_accepting && !m_stopped) {
            waitForRoom();
            enqueue(
                Record{DbManager::ExtrairLogsTable,
                       {bounded(serialNumber), bounded(dateTime), bounded(process), bounded(type), bounded(details)},
                       0});
        }
    }
    m_lock.unlock();
}

// The row update happens in the manager's thread through the connection made in createDatabase,
// not in the caller's.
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
    qCDebug(lcLogDb) << "getResult" << QThread::currentThreadId();
    if (!manager())
        return QSqlQuery();
    return manager()->getResult(sql, bindValues);
}

QJsonArray Log::getResultTable(const QString& sql)
{
    return getResultTable(sql, QVariantList());
}

QJsonArray Log::getResultTable(const QString& sql, const QVariantList& bindValues)
{
    qCDebug(lcLogDb) << "getResultTable from" << QThread::currentThreadId();
    if (!manager())
        return QJsonArray();
    return manager()->getResultTable(sql, bindValues);
}

QString Log::getTableByName(DbManager::TABLES_DB table)
{
    if (!manager())
        return QString();
    return manager()->getTableByName(table);
}

// On the writer thread, or with no worker running, a blocking queued call would wait on itself, so
// the drain runs directly; otherwise the caller blocks until the worker has drained and committed.
void Log::flush()
{
    if (!manager())
        return;
    bool running = false;
    {
        QMutexLocker locker(&m_queueLock);
        running = m_running;
    }
    if (!running || isWriterThread()) {
        drain();
        manager()->commitPending();
        return;
    }
    QMetaObject::invokeMethod(
        manager(),
        [this] {
            drain();
            manager()->commitPending();
        },
        Qt::BlockingQueuedConnection);
}

// Restoring the previous handler first keeps later Qt messages out of a log that is stopping;
// m_stopped makes every add method return without queuing.
void Log::shutdown()
{
    if (!m_stopped) {
        qInstallMessageHandler(m_previousHandler);
        QMutexLocker locker(&m_queueLock);
        m_stopped = true;
    }
    flush();
    {
        QMutexLocker locker(&m_queueLock);
        // Wakes producers still blocked in waitForRoom; with m_running false they stop waiting and
        // return.
        m_running = false;
        m_room.wakeAll();
    }
    DbOwner::shutdown();
}
