/*
 * Drives the process-wide Log singleton end to end on a temporary profile folder. Messages, Qt
 * warnings and debug lines, driver transactions, extracted-log rows and sent marks all go in
 * through Log's add methods. Each test reads its rows back with getResultTable after flush, so the
 * worker thread has stored everything queued before the read. All tests share one database, so
 * they pick out their rows by a text, session or code of their own instead of counting a whole
 * table. holdWriter parks the worker on a semaphore so the flood and big-record tests can fill the
 * queue while nothing is written.
 */
#include "logdb/log.h"
#include "logdb/secretmask.h"
#include "profile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

// Log is a process-wide singleton: this executable sets it up once, on a temporary data folder.
class TestLog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void databaseInDataFolder();
    void announcementNotStored();
    void messagesBeforeTheThreadAreKept();
    void warningBecomesRow();
    void messagesFromAnyThread();
    void levelNames_data();
    void levelNames();
    void transactionFunctionCut_data();
    void transactionFunctionCut();
    void transactionsNeverWaitForMessages();
    void extractedLogAndMark();
    void boundRead();
    void floodSkipsOnlyWhatTheRingWouldDelete();
    void bigRecordsWaitForRoomAndAreAllKept();
    void longTextStoredCut();
    void longTextInPlaceStoredTheSame_data();
    void longTextInPlaceStoredTheSame();

private:
    // Flushes before reading so the rows just queued are stored, binds the LIKE pattern as a
    // parameter, and returns the matching rows oldest first by id.
    QJsonArray rowsWithMsg(const QString& pattern);
    // Keeps the log's worker thread busy until the returned semaphore is released.
    QSemaphore* holdWriter();
    // Owns the temporary data folder; databaseInDataFolder expects the log's database file to be
    // inside it.
    OrvoTest::Profile m_profile;
};

void TestLog::initTestCase()
{
    QVERIFY(m_profile.isValid());
    // Runs before the first Log::instance(), so the singleton builds its database inside the
    // temporary folder rather than the real one.
    m_profile.isolate();
    Log* log = Log::instance();
    QCOMPARE(Log::instance(), log);
    // start() on an instance that already exists must return that same object, not a second log.
    QCOMPARE(Log::start(), log);
}

void TestLog::cleanupTestCase()
{
    // Runs once, after every test; no test may use Log after this.
    Log::instance()->shutdown();
}

QJsonArray TestLog::rowsWithMsg(const QString& pattern)
{
    Log::instance()->flush();
    return Log::instance()->getResultTable(QStringLiteral("SELECT * FROM MessageTable WHERE msg LIKE ? ORDER BY id"),
                                           {pattern});
}

void TestLog::databaseInDataFolder()
{
    QVERIFY(QFile::exists(m_profile.dataPath(QStringLiteral("Central Orvo/database/zev_db.db"))));
    // The enum value maps to the literal table name that the SQL in these tests uses.
    QCOMPARE(Log::instance()->getTableByName(DbManager::MessageTable), QStringLiteral("MessageTable"));
}

void TestLog::announcementNotStored()
{
    // The capture's own start-up announcement is said but is expected to leave no row in
    // MessageTable.
    QCOMPARE(rowsWithMsg(QStringLiteral("%Instalando captura de logs do Qt.%")).size(), 0);
}

// Said while the manager and its tables were still being made (the folder chosen for the file):
// held, then stored once the worker runs.
void TestLog::messagesBeforeTheThreadAreKept()
{
    // Exactly one row: the held line is stored once, not again when the worker starts.
    const QJsonArray rows = rowsWithMsg(QStringLiteral("%database folder:%"));
    QCOMPARE(rows.size(), 1);
    QVERIFY(rows.at(0).toObject().value("msg").toString().contains(m_profile.databaseFolder()));
}

void TestLog::warningBecomesRow()
{
    const int line = __LINE__ + 1;
    qWarning() << "Atenção: módulo não respondeu, ação repetida";
    const QJsonArray rows = rowsWithMsg(QStringLiteral("%módulo não respondeu%"));
    QCOMPARE(rows.size(), 1);
    const QJsonObject row = rows.at(0).toObject();
    QCOMPARE(row.value("lv_log").toString(), QStringLiteral("WARN"));
    // Messages keep the full Q_FUNC_INFO signature of the caller; transactions are cut at the
    // parenthesis (see transactionFunctionCut).
    QCOMPARE(row.value("function").toString(), QString::fromUtf8(Q_FUNC_INFO));
    QCOMPARE(row.value("msg").toString(),
             QStringLiteral("(line %1): Atenção: módulo não respondeu, ação repetida").arg(line));
    // A new row starts unsent; markMessagesSent flips this to 1.
    QCOMPARE(row.value("sent").toInt(), 0);
    QVERIFY(!row.value("timestamp").toString().isEmpty());
}

void TestLog::messagesFromAnyThread()
{
    // Qt debug output from a thread that is neither the main thread nor the worker must be
    // captured too. noquote keeps quotes out of the stored text.
    std::unique_ptr<QThread> thread(QThread::create([] {
        for (int i = 0; i < 50; ++i)
            qDebug().noquote() << "thread message" << i;
    }));
    thread->start();
    // Waiting for the thread only means all 50 lines were handed over; the flush in rowsWithMsg
    // stores them.
    QVERIFY(thread->wait(5000));
    const QJsonArray rows = rowsWithMsg(QStringLiteral("%thread message%"));
    QCOMPARE(rows.size(), 50);
    // The row at index 49 ends in 49, so id order matches the order the lines were said.
    QVERIFY(rows.at(49).toObject().value("msg").toString().endsWith(QStringLiteral("thread message 49")));
}

void TestLog::levelNames_data()
{
    // Levels 0 to 4 map to four-letter names. Any other level, such as 9, gets an empty name and
    // still produces a row.
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("name");
    QTest::newRow("info") << 0 << "INFO";
    QTest::newRow("debug") << 1 << "DEBG";
    QTest::newRow("warning") << 2 << "WARN";
    QTest::newRow("critical") << 3 << "ERRO";
    QTest::newRow("fatal") << 4 << "FALT";
    QTest::newRow("unknown") << 9 << "";
}

void TestLog::levelNames()
{
    QFETCH(int, level);
    QFETCH(QString, name);
    QCOMPARE(Log::instance()->levelName(level), name);
    const QString text = QStringLiteral("level row %1").arg(level);
    Log::instance()->addMessage(level, QStringLiteral("f"), text, 0);
    // The pattern has no %, so LIKE matches only this exact text, such as "level row 9".
    const QJsonArray rows = rowsWithMsg(text);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).toObject().value("lv_log").toString(), name);
}

void TestLog::transactionFunctionCut_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("stored");
    // The stored function is cut just before the first '('. A name with no parenthesis, or an
    // empty one, is kept whole.
    QTest::newRow("signature") << "QString FiscalModule::executeFunction(int, const QString&)"
                               << "QString FiscalModule::executeFunction";
    QTest::newRow("no parenthesis") << "semParenteses"
                                    << "semParenteses";
    QTest::newRow("empty") << ""
                           << "";
}

void TestLog::transactionFunctionCut()
{
    QFETCH(QString, function);
    QFETCH(QString, stored);
    // The session is 100000 plus the first character of the data tag: 's' (115) gives "100115",
    // 'n' gives "100110", and 'e' gives "100101". Each row gets its own six-digit session.
    const QString session = QString::number(100000 + QTest::currentDataTag()[0]);
    Log::instance()->addTransaction(0, function, QStringLiteral("ConsultarSAT"), session, QStringLiteral("pedido ção"),
                                    10);
    Log::instance()->flush();
    const QJsonArray rows =
        Log::instance()->getResultTable(QStringLiteral("SELECT * FROM TransactionTable WHERE session = ?"), {session});
    QCOMPARE(rows.size(), 1);
    const QJsonObject row = rows.at(0).toObject();
    QCOMPARE(row.value("function").toString(), stored);
    // Level 0 is stored as INFO.
    QCOMPARE(row.value("lv_log").toString(), QStringLiteral("INFO"));
    QCOMPARE(row.value("code").toString(), QStringLiteral("ConsultarSAT"));
    QCOMPARE(row.value("msg").toString(), QStringLiteral("pedido ção"));
    // msg_size is the 10 that was passed in. Here it equals the character count of "pedido ção".
    QCOMPARE(row.value("msg_size").toInt(), 10);
}

// A listener that keeps the message lock taken (a slow sink, a flood) holds up no driver
// transaction: both kinds of record are stored, the committed one while the lock is still held.
void TestLog::transactionsNeverWaitForMessages()
{
    std::atomic<bool> holding{false};
    std::atomic<bool> release{false};
    // A direct connection runs this lambda on the emitting thread, inside addMessage. On "HOLD" it
    // spins, keeping addMessage from returning, until release is set or 20 s pass.
    const auto holder = connect(
        Log::instance(), &Log::message, this,
        [&](const QString&, const QString&, const QString& msg, int) {
            if (msg != QLatin1String("HOLD"))
                return;
            holding = true;
            QElapsedTimer limit;
            limit.start();
            while (!release && limit.elapsed() < 20000)
                QThread::msleep(1);
        },
        Qt::DirectConnection);
    std::unique_ptr<QThread> thread(
        QThread::create([] { Log::instance()->addMessage(1, QStringLiteral("f"), QStringLiteral("HOLD"), 0); }));
    thread->start();
    QElapsedTimer wait;
    wait.start();
    // Waits up to 5 s for the listener to be entered, so the transactions below really arrive
    // while the lock is held.
    while (!holding && wait.elapsed() < 5000)
        QThread::msleep(1);
    QVERIFY(holding);

    Log::instance()->addTransaction(0, QStringLiteral("f"), QStringLiteral("kept"), QStringLiteral("999998"),
                                    QStringLiteral("x"), 1);
    Log::instance()->commitTransaction(0, QStringLiteral("f"), QStringLiteral("committed"), QStringLiteral("999999"),
                                       QStringLiteral("x"), 1);
    // On a machine this busy the low-priority writer may come to it late: it still comes while the
    // message lock is held.
    int committed = 0;
    // The for condition starts the timer on its first pass: the comma expression calls start() and
    // yields true, and later passes see isValid(). It polls every 20 ms, for up to 15 s, reading
    // directly with no flush.
    for (QElapsedTimer poll; committed == 0 && (poll.isValid() || (poll.start(), true)) && poll.elapsed() < 15000;
         QThread::msleep(20))
        committed = Log::instance()
                        ->getResultTable(QStringLiteral("SELECT * FROM TransactionTable WHERE code = 'committed'"))
                        .size();
    // Recorded before releasing, to show that the committed row appeared while HOLD was still
    // blocking.
    const bool stillHeld = !release;
    // The lambda holds references to holding and release, so the holder is released and
    // disconnected before any QVERIFY can return from this function.
    release = true;
    QVERIFY(thread->wait(5000));
    disconnect(holder);
    QVERIFY(stillHeld);
    QCOMPARE(committed, 1);

    // The plain addTransaction row needs a flush before it can be read.
    Log::instance()->flush();
    QCOMPARE(
        Log::instance()->getResultTable(QStringLiteral("SELECT * FROM TransactionTable WHERE code = 'kept'")).size(),
        1);
}

void TestLog::extractedLogAndMark()
{
    // The comparison below expects this to be the only row in ExtrairLogsTable, so no other test
    // here writes to that table.
    Log::instance()->addExtrairLog(QStringLiteral("900004019"), QStringLiteral("20240102030405"), QStringLiteral("SAT"),
                                   QStringLiteral("INFO"), QStringLiteral("Emissão ok"));
    Log::instance()->flush();
    const QJsonArray rows = Log::instance()->getResultTable(QStringLiteral("SELECT * FROM ExtrairLogsTable"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).toObject().value("details").toString(), QStringLiteral("Emissão ok"));

    // "%" matches every message, and the first row has the lowest id.
    const QJsonArray msgs = rowsWithMsg(QStringLiteral("%"));
    const int first = msgs.first().toObject().value("id").toInt();
    // A range from an id to itself marks exactly that one row as sent.
    Log::instance()->markMessagesSent(first, first);
    Log::instance()->flush();
    QCOMPARE(Log::instance()
                 ->getResultTable(QStringLiteral("SELECT sent FROM MessageTable WHERE id = ?"), {first})
                 .at(0)
                 .toObject()
                 .value("sent")
                 .toInt(),
             1);
}

void TestLog::boundRead()
{
    // The text has both kinds of quote. It is matched as a bound parameter by both getResultTable
    // and getResult, so the quotes need no escaping.
    Log::instance()->addMessage(1, QStringLiteral("f"), QStringLiteral("aspas \" e ' juntas"), 0);
    Log::instance()->flush();
    QCOMPARE(Log::instance()
                 ->getResultTable(QStringLiteral("SELECT * FROM MessageTable WHERE msg = ?"),
                                  {QStringLiteral("aspas \" e ' juntas")})
                 .size(),
             1);
    QSqlQuery query = Log::instance()->getResult(QStringLiteral("SELECT msg FROM MessageTable WHERE msg = ?"),
                                                 {QStringLiteral("aspas \" e ' juntas")});
    // getResult returns the query before its first row; next() must land on the single match.
    QVERIFY(query.next());
}

QSemaphore* TestLog::holdWriter()
{
    // The worker thread is found through a line it says itself while storing a transaction.
    QThread* writer = nullptr;
    // A direct connection, so writer is set from whichever thread emits the line.
    const auto finder = connect(
        Log::instance(), &Log::message, this,
        [&writer](const QString&, const QString&, const QString& msg, int) {
            if (msg.contains(QLatin1String("writeTransaction")))
                writer = QThread::currentThread();
        },
        Qt::DirectConnection);
    Log::instance()->addTransaction(0, QStringLiteral("f"), QStringLiteral("finder"), QStringLiteral("1"),
                                    QStringLiteral("x"), 1);
    // flush makes sure the worker has stored the transaction, and so has said its line, before
    // writer is checked.
    Log::instance()->flush();
    disconnect(finder);
    // If the line was never heard, nullptr makes the caller's QVERIFY(gate) fail instead of
    // hanging.
    if (!writer)
        return nullptr;
    // The caller owns gate and must release it once. The queued lambda then returns from acquire
    // and deletes blocker on the worker thread.
    auto* gate = new QSemaphore;
    auto* blocker = new QObject;
    blocker->moveToThread(writer);
    // Lives on this stack frame. The lambda releases it before blocking and never touches it
    // again, so the reference stays valid.
    QSemaphore entered;
    QMetaObject::invokeMethod(
        blocker,
        [gate, blocker, &entered] {
            entered.release();
            gate->acquire();
            delete blocker;
        },
        Qt::QueuedConnection);
    // Whatever the worker still had to do before is done: from here on it writes nothing.
    entered.acquire();
    return gate;
}

// The writer cannot keep up: only what MessageTable's ring would delete anyway is skipped, and one
// row says how much.
void TestLog::floodSkipsOnlyWhatTheRingWouldDelete()
{
    std::unique_ptr<QSemaphore> gate(holdWriter());
    QVERIFY(gate);
    // The flood is larger than Log::kMaxQueuedMessages, so the surplus over that cap must be
    // dropped and counted in the note.
    const int flood = 25000;
    for (int i = 0; i < flood; ++i)
        Log::instance()->addMessage(1, QStringLiteral("f"), QStringLiteral("enxurrada %1").arg(i), 0);
    // Lets the worker resume. The flush below then waits until the queue has been drained into the
    // table.
    gate->release();
    Log::instance()->flush();
    const QJsonArray notes = rowsWithMsg(QStringLiteral("%Registros mais antigos não gravados%"));
    QCOMPARE(notes.size(), 1);
    const QJsonObject note = notes.at(0).toObject();
    QVERIFY2(note.value("msg").toString().contains(QStringLiteral("%1 mensagens").arg(flood - Log::kMaxQueuedMessages)),
             qPrintable(note.value("msg").toString()));
    // What was kept is the newest, without a gap, and the count comes after it. Later debug lines
    // of this test may already push the oldest of them out of the ring.
    const QJsonArray rows = rowsWithMsg(QStringLiteral("enxurrada %"));
    // The slack of 50 allows this test's later debug lines to have pushed a few of the oldest
    // flood rows out.
    QVERIFY(rows.size() > Log::kMaxQueuedMessages - 50);
    QCOMPARE(rows.last().toObject().value("msg").toString(), QStringLiteral("enxurrada %1").arg(flood - 1));
    // The rows kept are the newest, with no gap. If only three were left, they would be 24997,
    // 24998 and 24999.
    for (int i = 0; i < rows.size(); ++i)
        QCOMPARE(rows.at(i).toObject().value("msg").toString(),
                 QStringLiteral("enxurrada %1").arg(flood - rows.size() + i));
    // The note's higher id shows it was written after the last kept flood row.
    QVERIFY(note.value("id").toInt() > rows.last().toObject().value("id").toInt());
}

// Records far too big for the queue's bytes: the producer waits for room, and every one is stored.
void TestLog::bigRecordsWaitForRoomAndAreAllKept()
{
    std::unique_ptr<QSemaphore> gate(holdWriter());
    QVERIFY(gate);
    const int count = 200;
    // Each text is kMaxTextChars − 100 characters, so even with its "grande 199 " prefix it stays
    // under the cut and is stored whole.
    const QString big(Log::kMaxTextChars - 100, QLatin1Char('g'));
    std::atomic<int> sent{0};
    std::unique_ptr<QThread> producer(QThread::create([&] {
        for (int i = 0; i < count; ++i) {
            Log::instance()->addMessage(1, QStringLiteral("f"), QStringLiteral("grande %1 ").arg(i) + big, 0);
            ++sent;
        }
    }));
    producer->start();
    // While the writer is held, the producer is expected to block once the queue's byte limit is
    // reached.
    QTest::qWait(500);
    const int beforeRoom = sent;
    QVERIFY2(beforeRoom < count, qPrintable(QString::number(beforeRoom)));
    // At 2 bytes per UTF-16 character, the records sent so far must fit within kMaxQueueBytes plus
    // room for two records.
    QVERIFY(qint64(beforeRoom) * big.size() * 2 <= Log::kMaxQueueBytes + 2 * big.size() * 2);
    gate->release();
    // The 60 s limit allows all 200 records to drain once the writer is let go.
    QVERIFY(producer->wait(60000));
    Log::instance()->flush();
    // Every big record is stored: unlike the flood of small messages, none is skipped.
    QCOMPARE(Log::instance()
                 ->getResultTable(QStringLiteral("SELECT count(*) AS n FROM MessageTable WHERE msg LIKE 'grande %'"))
                 .at(0)
                 .toObject()
                 .value("n")
                 .toInt(),
             count);
}

void TestLog::longTextStoredCut()
{
    // 6 + 3,000,000 = 3,000,006 characters.
    const QString text = QStringLiteral("longo ") + QString(3000000, QLatin1Char('l'));
    Log::instance()->addTransaction(0, QStringLiteral("f"), QStringLiteral("longo"), QStringLiteral("1"), text,
                                    text.size());
    Log::instance()->flush();
    const QJsonArray rows = Log::instance()->getResultTable(
        QStringLiteral("SELECT msg, msg_size, length(CAST(msg AS BLOB)) AS bytes FROM TransactionTable "
                       "WHERE code = 'longo'"));
    QCOMPARE(rows.size(), 1);
    const QJsonObject row = rows.at(0).toObject();
    // The stored text stays under 1 MiB in bytes.
    QVERIFY(row.value("bytes").toInt() < 1024 * 1024);
    // msg_size keeps the full length given, 3,000,006, even though the text is cut.
    QCOMPARE(row.value("msg_size").toInt(), text.size());
    // The marker counts the characters left out, 3,000,006 − kMaxTextChars.
    QVERIFY2(row.value("msg").toString().endsWith(
                 QStringLiteral("[%1 caracteres não gravados]").arg(text.size() - Log::kMaxTextChars)),
             qPrintable(row.value("msg").toString().right(60)));
}

// A module log's transaction, seen in place inside its answer, is stored exactly as the copied
// text would be: cut the same way, and masked when a secret is in it (even past the cut, where it
// changes how many characters were left out).
void TestLog::longTextInPlaceStoredTheSame_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("secret");
    QTest::newRow("short") << 5000 << QString();
    QTest::newRow("long") << 900000 << QString();
    QTest::newRow("long with a secret past the cut") << 900000 << QStringLiteral("Segredo42");
}

void TestLog::longTextInPlaceStoredTheSame()
{
    QFETCH(int, length);
    QFETCH(QString, secret);
    SecretMask::clear();
    // Every 77th character is set to a lowercase letter, 'a' + i % 26: i = 77 gives 'z' and i =
    // 154 gives 'y'. A cut at a shifted position would therefore change the text.
    QString field(length, QLatin1Char('A'));
    for (int i = 0; i < length; i += 77)
        field[i] = QLatin1Char('a' + i % 26);
    if (!secret.isEmpty()) {
        SecretMask::remember(secret);
        // The secret overwrites the field 1000 characters before its end.
        field.replace(length - 1000, secret.size(), secret);
    }
    // The prefix "000001|15000|ok|||" is 18 characters long, so mid(18, length) is exactly the
    // field.
    const QString answer = QStringLiteral("000001|15000|ok|||") + field + QStringLiteral("|fim");
    const QStringView inPlace = QStringView(answer).mid(18, length);
    QCOMPARE(inPlace, QStringView(field));

    // The data tag with its spaces removed, such as "inplacelong", keeps each row's codes distinct
    // for the LIKE below.
    const QString tag = QStringLiteral("inplace%1").arg(QTest::currentDataTag()).remove(QLatin1Char(' '));
    Log::instance()->addTransaction(0, QStringLiteral("f"), tag + QStringLiteral("copy"), QStringLiteral("1"), field,
                                    field.size());
    Log::instance()->addLongTransaction(0, QStringLiteral("f"), tag + QStringLiteral("view"), QStringLiteral("1"),
                                        inPlace, inPlace.size());
    Log::instance()->flush();
    // Cleared only after the flush, so the mask is still active when both records are written, and
    // it does not carry over to later rows.
    SecretMask::clear();
    const QJsonArray rows = Log::instance()->getResultTable(
        QStringLiteral("SELECT code, msg, msg_size FROM TransactionTable WHERE code LIKE ? ORDER BY id"),
        {tag + QLatin1Char('%')});
    QCOMPARE(rows.size(), 2);
    const QJsonObject copied = rows.at(0).toObject();
    const QJsonObject viewed = rows.at(1).toObject();
    QCOMPARE(viewed.value("msg_size").toInt(), length);
    // The in-place record and the copied one must store the same text.
    QCOMPARE(viewed.value("msg").toString(), copied.value("msg").toString());
    // With a secret, the count of left-out characters must differ from the plain length −
    // kMaxTextChars.
    if (!secret.isEmpty())
        QVERIFY(!viewed.value("msg").toString().endsWith(
            QStringLiteral("[%1 caracteres não gravados]").arg(length - Log::kMaxTextChars)));
}

QTEST_GUILESS_MAIN(TestLog)
#include "tst_log.moc"
