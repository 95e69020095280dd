#include "fiscal/sessioncounter.h"
#include "process/identity.h"
#include "profile.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSettings>
#include <QThreadPool>
#include <QtConcurrent>
#include <QtTest>

#include <memory>

#include <csignal>

// Session numbers: kept across runs, never the same twice however many requests take them at
// once, and never again after a run is killed at any moment.
class TestSessionCounter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void persistedAcrossRestarts();
    void wrapsAfter999999();
    void distinctUnderConcurrentRequests();
    void neverRepeatedAfterAKill();
    void unwritableSettingsGiveNoNumber();

private:
    // Runs the child to its end and returns the numbers it printed.
    QList<uint> runChild(int blockSize, int count);
    QList<uint> numbersOf(const QByteArray& output, bool* failed = nullptr);
    uint stored();

    std::unique_ptr<OrvoTest::Profile> m_profile;
};

void TestSessionCounter::init()
{
    m_profile = std::make_unique<OrvoTest::Profile>();
    QVERIFY(m_profile->isValid());
    m_profile->isolate();
}

void TestSessionCounter::cleanup()
{
    m_profile.reset();
}

uint TestSessionCounter::stored()
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, Identity::organization(),
                       Identity::application());
    return settings.value(QStringLiteral("SECTION/SECTION")).toUInt();
}

QList<uint> TestSessionCounter::numbersOf(const QByteArray& output, bool* failed)
{
    QList<uint> numbers;
    for (const QByteArray& line : output.split('\n')) {
        if (line == "FAIL" && failed)
            *failed = true;
        bool ok = false;
        const uint n = line.toUInt(&ok);
        if (ok)
            numbers << n;
    }
    return numbers;
}

QList<uint> TestSessionCounter::runChild(int blockSize, int count)
{
    QProcess child;
    child.start(QStringLiteral(SESSION_COUNTER_CHILD),
                {m_profile->configPath(), QString::number(blockSize), QString::number(count)});
    if (!child.waitForFinished(30000) || child.exitCode() != 0)
        return {};
    return numbersOf(child.readAllStandardOutput());
}

void TestSessionCounter::persistedAcrossRestarts()
{
    QCOMPARE(runChild(1000, 3), QList<uint>({1, 2, 3}));
    // The run ended in order: the next goes on from the last number used, not from its block's end.
    QCOMPARE(stored(), 3u);
    QCOMPARE(runChild(1000, 2), QList<uint>({4, 5}));

    // A run within the process: one durable write for a block, none for each number.
    SessionCounter counter(10);
    QCOMPARE(counter.next(), 6u);
    QCOMPARE(stored(), 15u);
    for (int i = 0; i < 9; ++i)
        counter.next();
    QCOMPARE(stored(), 15u);
    QCOMPARE(counter.next(), 16u);
    QCOMPARE(stored(), 25u);
    // Not released (as when killed): the next run starts after the whole block.
    QCOMPARE(runChild(1000, 1), QList<uint>({26}));

    // A damaged value starts again from the beginning.
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, Identity::organization(),
                           Identity::application());
        settings.setValue(QStringLiteral("SECTION/SECTION"), QStringLiteral("não é número"));
    }
    QCOMPARE(runChild(1000, 1), QList<uint>({1}));
}

void TestSessionCounter::wrapsAfter999999()
{
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, Identity::organization(),
                           Identity::application());
        settings.setValue(QStringLiteral("SECTION/SECTION"), 999998);
    }
    SessionCounter counter(2);
    QCOMPARE(counter.next(), 999999u);
    QCOMPARE(counter.next(), 1u);
    QCOMPARE(counter.next(), 2u);
    QCOMPARE(SessionCounter::format(7), QStringLiteral("000007"));
}

// A thousand requests at once in this process, while another process takes numbers from the same
// settings: small blocks, so reservations meet often.
void TestSessionCounter::distinctUnderConcurrentRequests()
{
    QProcess other;
    other.start(QStringLiteral(SESSION_COUNTER_CHILD),
                {m_profile->configPath(), QStringLiteral("7"), QStringLiteral("300")});
    QVERIFY(other.waitForStarted());

    SessionCounter counter(20);
    QThreadPool pool;
    pool.setMaxThreadCount(16);
    QMutex mutex;
    QList<uint> taken;
    QList<QFuture<void>> futures;
    for (int i = 0; i < 1000; ++i)
        futures << QtConcurrent::run(&pool, [&]() {
            const uint n = counter.next();
            QMutexLocker lock(&mutex);
            taken << n;
        });
    for (QFuture<void>& f : futures)
        f.waitForFinished();
    QVERIFY(other.waitForFinished(30000));
    const QByteArray output = other.readAllStandardOutput();
    const QList<uint> theirs = numbersOf(output);
    if (theirs.size() != 300)
        qWarning() << output.right(200) << other.readAllStandardError().right(500);
    QCOMPARE(theirs.size(), 300);
    QCOMPARE(taken.size(), 1000);
    QVERIFY(!taken.contains(0u));
    QSet<uint> all(taken.begin(), taken.end());
    QCOMPARE(all.size(), 1000);
    for (uint n : theirs)
        QVERIFY2(!all.contains(n), qPrintable(QString::number(n)));
}

// A run killed at random moments, mid-reservation included, never hands a number out twice.
void TestSessionCounter::neverRepeatedAfterAKill()
{
    QRandomGenerator random(4019);
    QList<uint> used;
    for (int round = 0; round < 12; ++round) {
        QProcess child;
        child.start(QStringLiteral(SESSION_COUNTER_CHILD),
                    {m_profile->configPath(), QString::number(1 + random.bounded(5)), QStringLiteral("0")});
        // Killed once it runs: at a random moment after its first number. A run killed while the
        // settings store held its own lock file leaves it for the store to find stale (30 s).
        QVERIFY(child.waitForReadyRead(60000));
        QTest::qWait(random.bounded(0, 30));
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(10000));
        bool failed = false;
        const QList<uint> numbers = numbersOf(child.readAllStandardOutput(), &failed);
        QVERIFY(!failed);
        for (uint n : numbers) {
            // The message is made on every check, also before the first number is in.
            const uint last = used.isEmpty() ? 0u : used.last();
            QVERIFY2(used.isEmpty() || n > last,
                     qPrintable(QStringLiteral("round %1: %2 after %3").arg(round).arg(n).arg(last)));
            used << n;
        }
    }
    QVERIFY(used.size() >= 12);
}

void TestSessionCounter::unwritableSettingsGiveNoNumber()
{
    // The settings file is a folder: nothing can be written there, not even by the administrator.
    QVERIFY(QDir().mkpath(m_profile->configPath(QStringLiteral("NB-ORBITAL/Ativador Orvo.conf"))));
    SessionCounter counter;
    QString error;
    QCOMPARE(counter.next(&error), 0u);
    QVERIFY2(error.contains(QStringLiteral("não pôde ser gravado")), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("Ativador Orvo.conf")), qPrintable(error));
    // And again, every time: no number is handed out on credit.
    QCOMPARE(counter.next(), 0u);
}

QTEST_GUILESS_MAIN(TestSessionCounter)
#include "tst_sessioncounter.moc"
