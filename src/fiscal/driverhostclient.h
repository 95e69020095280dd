#ifndef DRIVERHOSTCLIENT_H
#define DRIVERHOSTCLIENT_H

#include "fiscal/driverhostprotocol.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QWaitCondition>

#include <memory>

class QTimer;

// The program's side of the driver host: one `orvo-driver-host` process per driver library,
// started on the first call and kept for later ones. Driver calls made on worker threads are sent
// to it and wait for their own answer; several may be in flight at once. When the host dies every
// call in flight is answered with the reason, and the next call starts a new host.
//
// The host ends when the program ends, when the driver path changes and it has nothing in flight,
// and after some idle minutes. The setting DRIVER/IN_PROCESS of the program's settings, or the
// variable ORVO_DRIVER_IN_PROCESS=1, keeps the library inside the program instead (for diagnosis).
//
// No Q_OBJECT: it declares no signals or slots, and without a meta-object the small host program
// that shares these sources links Qt Core alone.
class DriverHostClient : public QObject
{
public:
    struct Answer
    {
        enum Kind
        {
            Text,
            Null,
            Failure,  // `text` says why: the library cannot be loaded, lacks the function, or the host died
            TimedOut, // no answer within the function's time limit; `text` says so, naming the limit
        };
        Kind kind = Null;
        QByteArray text;
    };

    enum class Mode
    {
        Configured, // the setting and the variable decide
        Host,
        InProcess,
    };

    // Runs one driver function of the library at `path` in its host; blocks the calling worker
    // thread until the answer comes. Never call it on the GUI thread.
    static Answer call(const QString& path, const QByteArray& function,
                       const QVector<DriverHostProtocol::Argument>& arguments);

    // Whether driver calls go through the host (the default) or stay in this process.
    static bool enabled();
    static void setMode(Mode mode);

    // The host program: ORVO_DRIVER_HOST, else beside this program, else in
    // <program folder>/../libexec/ativador-orvo/. Empty when none is there.
    static QString executable();

    // Loads the library in a separate, short-lived host and tells why it cannot be used (empty
    // when it can). False when no host is available, so the caller checks another way.
    static bool checkInHost(const QString& path, QString* reason);

    // The driver path in force changed: hosts of other libraries end once idle.
    static void driverPathChanged(const QString& path);

    // Ends every host, giving each a moment to let its library save what it holds; no host starts
    // afterwards. Runs by itself when the application object ends; a program that wants the hosts'
    // last lines in its log calls it before the log ends.
    static void stopAll();

    // How long a host may sit idle before it ends.
    static void setIdleTimeout(int ms);

    // How long a call of `function` may take before it is answered with the time-out: fitted to
    // what real modules take (an activation up to 90 s, a software update about 8 s, a big log a
    // few seconds, most queries under one).
    static int timeLimitMs(const QByteArray& function);
    // One limit for every function instead (tests); 0 goes back to the fitted ones.
    static void setTimeLimitOverride(int ms);
    // The sentence of a call that ran past its limit.
    static QString timedOutMessage(const QByteArray& function, int limitMs);

    // Process ids of the hosts running now.
    static QList<qint64> hostProcessIds();

    // The message for a host that ended while requests were in flight.
    static QString endedMessage(QProcess::ExitStatus status, int exitCode);
    // How a process ended: "sinal 11: SIGSEGV, …" or "código de saída 3".
    static QString howEnded(QProcess::ExitStatus status, int exitCode);

    ~DriverHostClient() override;

private:
    struct Pending
    {
        bool done = false;
        Answer answer;
    };

    DriverHostClient(const QString& path, quint64 environment);

    void start();
    void send(const QByteArray& frame);
    void readAnswers();
    void readLog();
    void logLine(const QByteArray& line);
    void reportDroppedLines();
    void ended(const QString& message);
    void shutdown();
    void restartIdleTimer();
    void idle();
    // A call ran past its limit: new calls go to a new host, and this one ends once no call waits on it.
    void hung(const QByteArray& function);
    Answer exchange(const QByteArray& function, const QVector<DriverHostProtocol::Argument>& arguments);

    static DriverHostClient* acquire(const QString& path);
    static void release(DriverHostClient* client);

    const QString m_path;
    const quint64 m_environment;
    QProcess* m_process = nullptr;
    QTimer* m_idleTimer = nullptr;
    QByteArray m_buffer;
    int m_offset = 0;
    QByteArray m_logLine;
    int m_logBudget = 0;     // lines of the driver's printing the log may still take
    qint64 m_logDropped = 0; // lines left out since the last count
    qint64 m_pid = 0;

    // Guarded by m_mutex: the calls waiting for their answers.
    QMutex m_mutex;
    QWaitCondition m_answered;
    QHash<quint32, std::shared_ptr<Pending>> m_pending;
    quint32 m_nextId = 0;
    bool m_dead = false;
    QString m_deathMessage;

    // Guarded by the registry's lock.
    int m_inFlight = 0;
    bool m_retiring = false;
};

#endif // DRIVERHOSTCLIENT_H
