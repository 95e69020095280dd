#include "fiscal/driverhostclient.h"

#include "fiscal/fiscallog.h"
#include "process/identity.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <csignal>

#if defined(Q_OS_UNIX)
#include <signal.h>
#endif
#include <cstring>

#if defined(Q_OS_WIN)
#include <cwchar>
#include <windows.h>
#else
extern char** environ;
#endif

namespace {

using Argument = DriverHostProtocol::Argument;

#if defined(Q_OS_WIN)
const char* const kHostName = "orvo-driver-host.exe";
#else
const char* const kHostName = "orvo-driver-host";
#endif

const int kDefaultIdleMs = 5 * 60 * 1000;
// The driver's own printing that reaches the log: a few lines for each call, at most this many
// waiting, and no line longer than this.
const int kDriverLinesPerCall = 20;
const int kDriverLinesHeld = 100;
const int kMaxLineBytes = 4096;

// A line on the host's error stream: the host's own report, or what the driver library printed.
// The host already dropped what its categories keep quiet (it reads the same logging rules), so
// whatever of its own reaches here is kept.
void relayLine(const QByteArray& line)
{
    if (line.startsWith("[orvo-driver-host "))
        qCInfo(lcHost).noquote() << QString::fromUtf8(line);
    else
        qCDebug(lcDriver).noquote() << QString::fromUtf8(line);
}
// The host's check answers within its own limit (6 s); this covers a host that cannot even start.
const int kCheckTimeoutMs = 10000;

struct Registry
{
    QMutex mutex;
    QThread* thread = nullptr;
    QObject* context = nullptr; // lives on `thread`: what calls onto that thread are made through
    DriverHostClient* current = nullptr;
    QList<DriverHostClient*> clients;
    bool stopped = false;
};

Registry& registry()
{
    // Lives as long as the process, like the hosts' thread: a driver call still waiting while the
    // program ends must never meet a destroyed registry.
    static Registry* const instance = new Registry;
    return *instance;
}

std::atomic<int> g_timeLimitOverride{0};
std::atomic<int> g_mode{int(DriverHostClient::Mode::Configured)};
std::atomic<int> g_idleMs{kDefaultIdleMs};
std::atomic<bool> g_warnedMissing{false};

// A host inherits the environment it was started with, as a library loaded in the program would
// read the program's; when the program's environment changes, later calls go to a fresh host.
quint64 environmentFingerprint()
{
    quint64 hash = 1469598103934665603ull;
    auto mix = [&hash](const void* data, size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i)
            hash = (hash ^ bytes[i]) * 1099511628211ull;
        hash = (hash ^ 0xff) * 1099511628211ull;
    };
#if defined(Q_OS_WIN)
    wchar_t* block = GetEnvironmentStringsW();
    if (block) {
        for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1)
            mix(entry, wcslen(entry) * sizeof(wchar_t));
        FreeEnvironmentStringsW(block);
    }
#else
    for (char** entry = environ; entry && *entry; ++entry)
        mix(*entry, std::strlen(*entry));
#endif
    return hash;
}

QString signalName(int signal)
{
    switch (signal) {
#if !defined(Q_OS_WIN)
    case SIGSEGV:
        return QStringLiteral("SIGSEGV, falha de segmentação");
    case SIGABRT:
        return QStringLiteral("SIGABRT, abortado");
    case SIGKILL:
        return QStringLiteral("SIGKILL, encerrado à força");
    case SIGBUS:
        return QStringLiteral("SIGBUS, erro de barramento");
    case SIGFPE:
        return QStringLiteral("SIGFPE, erro aritmético");
    case SIGILL:
        return QStringLiteral("SIGILL, instrução ilegal");
    case SIGTERM:
        return QStringLiteral("SIGTERM, encerrado");
    case SIGPIPE:
        return QStringLiteral("SIGPIPE");
#endif
    default:
        return QString();
    }
}

QString quoted(const QString& path)
{
    return QStringLiteral("\"%1\"").arg(QDir::toNativeSeparators(path));
}

} // namespace

DriverHostClient::DriverHostClient(const QString& path, quint64 environment) : m_path(path), m_environment(environment)
{
}

DriverHostClient::~DriverHostClient() = default;

void DriverHostClient::setMode(Mode mode)
{
    g_mode = int(mode);
}

void DriverHostClient::setIdleTimeout(int ms)
{
    g_idleMs = ms;
}

int DriverHostClient::timeLimitMs(const QByteArray& function)
{
    const int forced = g_timeLimitOverride.load();
    if (forced > 0)
        return forced;
    // Real units: an activation takes about 40 s and a failed one up to 90 s; functions that
    // reach the tax authority take seconds; the rest answer in under a second. Each limit leaves
    // room for a slow unit and a busy machine.
    static const QHash<QByteArray, int> seconds = {
        {"AtivarSAT", 150},
        {"AtualizarSoftwareSAT", 90},
        {"ExtrairLogs", 90},
        {"TesteFimAFim", 90},
        {"EnviarDadosVenda", 90},
        {"CancelarUltimaVenda", 90},
        {"AssociarAssinatura", 60},
        {"BloquearSAT", 60},
        {"DesbloquearSAT", 60},
        {"ConfigurarInterfaceDeRede", 60},
        {"ConfigurarInterfaceDeRedeMFE", 60},
    };
    return seconds.value(function, 30) * 1000;
}

void DriverHostClient::setTimeLimitOverride(int ms)
{
    g_timeLimitOverride = qMax(0, ms);
}

QString DriverHostClient::timedOutMessage(const QByteArray& function, int limitMs)
{
    return QStringLiteral("O driver do módulo não respondeu a %1 em %2 s, o limite para essa função. Confira se o "
                          "módulo está ligado e conectado; o driver será reiniciado na próxima chamada.")
        .arg(QString::fromLatin1(function))
        .arg((limitMs + 999) / 1000);
}

QString DriverHostClient::executable()
{
    const QString named = qEnvironmentVariable("ORVO_DRIVER_HOST");
    if (!named.isEmpty())
        return QFileInfo(named).isExecutable() ? named : QString();
    const QString folder = QCoreApplication::applicationDirPath();
    if (folder.isEmpty())
        return QString();
    for (const QString& candidate :
         {folder + QLatin1Char('/') + QLatin1String(kHostName),
          folder + QStringLiteral("/../libexec/ativador-orvo/") + QLatin1String(kHostName)}) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return info.canonicalFilePath();
    }
    return QString();
}

bool DriverHostClient::enabled()
{
    const Mode mode = Mode(g_mode.load());
    if (mode == Mode::InProcess)
        return false;
    if (mode == Mode::Configured) {
        const QByteArray variable = qgetenv("ORVO_DRIVER_IN_PROCESS");
        if (!variable.isEmpty() && variable != "0")
            return false;
        const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, Identity::organization(),
                                 Identity::application());
        if (settings.value(QStringLiteral("DRIVER/IN_PROCESS"), false).toBool())
            return false;
    }
    if (executable().isEmpty()) {
        if (!g_warnedMissing.exchange(true))
            qCWarning(lcFiscal).noquote()
                << Q_FUNC_INFO << kHostName << "not found: the driver runs inside the program (set ORVO_DRIVER_HOST)";
        return false;
    }
    return true;
}

QString DriverHostClient::endedMessage(QProcess::ExitStatus status, int exitCode)
{
    return QStringLiteral("O driver do módulo terminou inesperadamente (%1)").arg(howEnded(status, exitCode));
}

QString DriverHostClient::howEnded(QProcess::ExitStatus status, int exitCode)
{
    QString how;
    if (status == QProcess::CrashExit) {
#if defined(Q_OS_WIN)
        how = QStringLiteral("código 0x%1").arg(quint32(exitCode), 8, 16, QLatin1Char('0'));
#else
        const QString name = signalName(exitCode);
        how = name.isEmpty() ? QStringLiteral("sinal %1").arg(exitCode)
                             : QStringLiteral("sinal %1: %2").arg(exitCode).arg(name);
#endif
    } else {
        how = QStringLiteral("código de saída %1").arg(exitCode);
    }
    return how;
}

QList<qint64> DriverHostClient::hostProcessIds()
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    QList<qint64> ids;
    for (DriverHostClient* client : qAsConst(r.clients)) {
        QMutexLocker clientLock(&client->m_mutex);
        if (!client->m_dead && client->m_pid > 0)
            ids << client->m_pid;
    }
    return ids;
}

DriverHostClient::Answer DriverHostClient::call(const QString& path, const QByteArray& function,
                                                const QVector<Argument>& arguments)
{
    DriverHostClient* client = acquire(path);
    if (!client) {
        Answer answer;
        answer.kind = Answer::Failure;
        answer.text = QByteArrayLiteral("O programa está sendo encerrado");
        return answer;
    }
    const Answer answer = client->exchange(function, arguments);
    release(client);
    return answer;
}

DriverHostClient::Answer DriverHostClient::exchange(const QByteArray& function, const QVector<Argument>& arguments)
{
    auto pending = std::make_shared<Pending>();
    quint32 id = 0;
    {
        QMutexLocker lock(&m_mutex);
        if (m_dead) {
            Answer answer;
            answer.kind = Answer::Failure;
            answer.text = m_deathMessage.toUtf8();
            return answer;
        }
        id = ++m_nextId;
        m_pending.insert(id, pending);
    }
    const QByteArray frame = DriverHostProtocol::callFrame(id, function, arguments);
    QMetaObject::invokeMethod(
        this, [this, frame] { send(frame); }, Qt::QueuedConnection);
    const int limit = timeLimitMs(function);
    const QDeadlineTimer deadline(limit);
    QMutexLocker lock(&m_mutex);
    while (!pending->done) {
        if (!m_answered.wait(&m_mutex, deadline) && !pending->done) {
            // An answer that comes later finds no one waiting and is dropped.
            m_pending.remove(id);
            lock.unlock();
            hung(function);
            Answer answer;
            answer.kind = Answer::TimedOut;
            answer.text = timedOutMessage(function, limit).toUtf8();
            return answer;
        }
    }
    return pending->answer;
}

void DriverHostClient::hung(const QByteArray& function)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    qCWarning(lcFiscal).noquote() << Q_FUNC_INFO << "host pid" << m_pid << "for" << quoted(m_path) << "did not answer"
                                  << function << "in time; later calls go to a new host";
    // A host that stops answering (a driver that hangs, a process stopped) gets no more calls;
    // it ends when the last call waiting on it gives up too.
    m_retiring = true;
    if (r.current == this)
        r.current = nullptr;
}

DriverHostClient* DriverHostClient::acquire(const QString& path)
{
    const quint64 environment = environmentFingerprint();
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    if (r.stopped)
        return nullptr;
    if (!r.thread) {
        r.thread = new QThread;
        r.thread->setObjectName(QStringLiteral("orvo-driver-hosts"));
        r.context = new QObject;
        r.context->moveToThread(r.thread);
        r.thread->start();
        qAddPostRoutine(&DriverHostClient::stopAll);
    }
    DriverHostClient* client = r.current;
    if (client && (client->m_path != path || client->m_environment != environment)) {
        qCDebug(lcFiscal).noquote() << Q_FUNC_INFO
                                    << (client->m_path != path ? "driver path changed:" : "environment changed:")
                                    << path;
        client->m_retiring = true;
        if (client->m_inFlight == 0)
            QMetaObject::invokeMethod(client, &DriverHostClient::shutdown, Qt::QueuedConnection);
        client = nullptr;
        r.current = nullptr;
    }
    if (!client) {
        client = new DriverHostClient(path, environment);
        client->moveToThread(r.thread);
        r.clients.append(client);
        r.current = client;
        QMetaObject::invokeMethod(client, &DriverHostClient::start, Qt::QueuedConnection);
    }
    ++client->m_inFlight;
    return client;
}

void DriverHostClient::release(DriverHostClient* client)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    if (--client->m_inFlight > 0)
        return;
    if (!r.clients.contains(client))
        client->deleteLater(); // it ended while this call was in flight
    else if (client->m_retiring)
        QMetaObject::invokeMethod(client, &DriverHostClient::shutdown, Qt::QueuedConnection);
    else
        QMetaObject::invokeMethod(client, &DriverHostClient::restartIdleTimer, Qt::QueuedConnection);
}

void DriverHostClient::driverPathChanged(const QString& path)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    DriverHostClient* client = r.current;
    if (!client || client->m_path == path)
        return;
    client->m_retiring = true;
    r.current = nullptr;
    if (client->m_inFlight == 0)
        QMetaObject::invokeMethod(client, &DriverHostClient::shutdown, Qt::QueuedConnection);
}

void DriverHostClient::start()
{
    m_process = new QProcess(this);
    m_idleTimer = new QTimer(this);
    m_idleTimer->setSingleShot(true);
    connect(m_idleTimer, &QTimer::timeout, this, &DriverHostClient::idle);
    connect(m_process, &QProcess::readyReadStandardOutput, this, &DriverHostClient::readAnswers);
    connect(m_process, &QProcess::readyReadStandardError, this, &DriverHostClient::readLog);
    connect(m_process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this](int exitCode, QProcess::ExitStatus status) {
                readAnswers();
                readLog();
                ended(endedMessage(status, exitCode));
            });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            ended(QStringLiteral("O programa auxiliar do driver (%1) não pôde ser iniciado: %2")
                      .arg(m_process->program(), m_process->errorString()));
    });
    const QString program = executable();
    m_process->start(program, {QStringLiteral("--serve"), m_path, QStringLiteral("--parent"),
                               QString::number(QCoreApplication::applicationPid())});
    {
        QMutexLocker lock(&m_mutex);
        m_pid = m_process->processId();
    }
    qCDebug(lcHost).noquote() << Q_FUNC_INFO << program << "pid" << m_pid << "for" << m_path;
    restartIdleTimer();
}

void DriverHostClient::send(const QByteArray& frame)
{
    // Each call may have a few lines of the driver's own printing in the log, no more.
    m_logBudget = qMin(m_logBudget + kDriverLinesPerCall, kDriverLinesHeld);
    if (m_process && m_process->state() != QProcess::NotRunning)
        m_process->write(frame);
}

void DriverHostClient::reportDroppedLines()
{
    if (m_logDropped == 0)
        return;
    qCDebug(lcDriver).noquote()
        << QStringLiteral("O driver escreveu mais %1 linha(s), não registradas.").arg(m_logDropped);
    m_logDropped = 0;
}

void DriverHostClient::readAnswers()
{
    if (!m_process)
        return;
    m_buffer.append(m_process->readAllStandardOutput());
    DriverHostProtocol::Message message;
    bool bad = false;
    while (DriverHostProtocol::takeMessage(m_buffer, m_offset, message, bad)) {
        Answer answer;
        switch (message.kind) {
        case DriverHostProtocol::Text:
            answer.kind = Answer::Text;
            answer.text = message.name;
            break;
        case DriverHostProtocol::Null:
            answer.kind = Answer::Null;
            break;
        default:
            answer.kind = Answer::Failure;
            answer.text = message.name;
            break;
        }
        readLog();
        reportDroppedLines();
        QMutexLocker lock(&m_mutex);
        const std::shared_ptr<Pending> pending = m_pending.take(message.id);
        if (pending) {
            pending->answer = answer;
            pending->done = true;
            m_answered.wakeAll();
        }
    }
    if (m_offset == m_buffer.size()) {
        m_buffer.clear();
        m_offset = 0;
    } else if (m_offset > (1 << 20)) {
        m_buffer.remove(0, m_offset);
        m_offset = 0;
    }
    if (bad) {
        qCWarning(lcFiscal).noquote() << Q_FUNC_INFO << "damaged answer stream from pid" << m_pid
                                      << "; ending the host";
        m_process->kill();
    }
}

void DriverHostClient::readLog()
{
    if (!m_process)
        return;
    m_logLine.append(m_process->readAllStandardError());
    int start = 0;
    for (int end = m_logLine.indexOf('\n'); end >= 0; end = m_logLine.indexOf('\n', start)) {
        logLine(m_logLine.mid(start, end - start));
        start = end + 1;
    }
    m_logLine.remove(0, start);
    // A line that never ends is taken as it stands, not held without limit.
    if (m_logLine.size() > kMaxLineBytes) {
        logLine(m_logLine);
        m_logLine.clear();
    }
}

void DriverHostClient::logLine(const QByteArray& raw)
{
    const QByteArray line = raw.trimmed();
    if (line.isEmpty())
        return;
    // The host's own lines always; the driver's printing only within its budget, the rest counted:
    // a driver that prints without end must not push the program's own records out of the log.
    if (!line.startsWith("[orvo-driver-host ")) {
        if (m_logBudget <= 0) {
            ++m_logDropped;
            return;
        }
        --m_logBudget;
    }
    relayLine(line.left(kMaxLineBytes));
}

void DriverHostClient::ended(const QString& message)
{
    reportDroppedLines();
#if defined(Q_OS_UNIX)
    // Processes the driver started belong to the host's own group: they end with it.
    if (m_pid > 0)
        ::kill(-pid_t(m_pid), SIGKILL);
#endif
    {
        QMutexLocker lock(&m_mutex);
        if (m_dead)
            return;
        m_dead = true;
        m_deathMessage = message;
    }
    Registry& r = registry();
    {
        // Out of the list before any caller hears of the end: a call made as soon as that answer
        // arrives must start a new host, not find this one and be told it ended.
        QMutexLocker lock(&r.mutex);
        if (r.current == this)
            r.current = nullptr;
        r.clients.removeOne(this);
    }
    int answered = 0;
    {
        QMutexLocker lock(&m_mutex);
        for (const std::shared_ptr<Pending>& pending : qAsConst(m_pending)) {
            pending->answer.kind = Answer::Failure;
            pending->answer.text = message.toUtf8();
            pending->done = true;
            ++answered;
        }
        m_pending.clear();
        m_answered.wakeAll();
    }
    QMutexLocker lock(&r.mutex);
    const bool expected = m_retiring && answered == 0;
    if (expected)
        qCDebug(lcHost).noquote() << Q_FUNC_INFO << "host pid" << m_pid << "for" << m_path << "ended";
    else
        qCWarning(lcHost).noquote() << Q_FUNC_INFO << "host pid" << m_pid << "for" << quoted(m_path)
                                    << "ended:" << message
                                    << QStringLiteral("(%1 pedido(s) em curso respondido(s) com EEEEE)").arg(answered);
    if (m_inFlight == 0)
        deleteLater();
}

void DriverHostClient::shutdown()
{
    if (!m_process || m_process->state() == QProcess::NotRunning) {
        ended(QStringLiteral("O driver do módulo foi encerrado"));
        return;
    }
    m_process->closeWriteChannel();
    // A host whose driver call hangs does not get to keep the program's resources for ever.
    QTimer::singleShot(5000, this, [this] {
        if (m_process->state() != QProcess::NotRunning)
            m_process->kill();
    });
}

void DriverHostClient::restartIdleTimer()
{
    if (m_idleTimer)
        m_idleTimer->start(g_idleMs.load());
}

void DriverHostClient::idle()
{
    {
        Registry& r = registry();
        QMutexLocker lock(&r.mutex);
        if (m_inFlight > 0 || m_retiring)
            return;
        m_retiring = true;
        if (r.current == this)
            r.current = nullptr;
    }
    qCDebug(lcHost).noquote() << Q_FUNC_INFO << "host pid" << m_pid << "idle; ending it";
    shutdown();
}

void DriverHostClient::stopAll()
{
    Registry& r = registry();
    QList<DriverHostClient*> clients;
    QThread* thread = nullptr;
    {
        QMutexLocker lock(&r.mutex);
        // Once is enough: a program may stop its hosts before its log ends, and the application
        // object's end calls this again (when the hosts' thread no longer runs).
        if (r.stopped)
            return;
        r.stopped = true;
        r.current = nullptr;
        clients = r.clients;
        thread = r.thread;
        for (DriverHostClient* client : qAsConst(clients))
            client->m_retiring = true;
    }
    if (!thread)
        return;
    // The hosts get a moment to let their libraries save what they hold, then the thread that
    // started them ends (which, on Linux, ends any host still running).
    QMetaObject::invokeMethod(
        r.context,
        [clients] {
            for (DriverHostClient* client : clients)
                if (client->m_process && client->m_process->state() != QProcess::NotRunning)
                    client->m_process->closeWriteChannel();
            for (DriverHostClient* client : clients)
                if (client->m_process && !client->m_process->waitForFinished(2000))
                    client->m_process->kill();
        },
        Qt::BlockingQueuedConnection);
    thread->quit();
    thread->wait(3000);
}

bool DriverHostClient::checkInHost(const QString& path, QString* reason)
{
    const QString program = executable();
    if (program.isEmpty())
        return false;
    QProcess process;
    process.start(program, {QStringLiteral("--check"), path});
    if (!process.waitForStarted(5000))
        return false;
    if (!process.waitForFinished(kCheckTimeoutMs)) {
        process.kill();
        process.waitForFinished(2000);
        *reason = QStringLiteral("O driver %1 não terminou de carregar em %2 segundos. Ele pode estar esperando "
                                 "por um equipamento ou por outro programa.")
                      .arg(quoted(path))
                      .arg(kCheckTimeoutMs / 1000);
        return true;
    }
    for (const QByteArray& line : process.readAllStandardError().split('\n'))
        if (!line.trimmed().isEmpty())
            relayLine(line.trimmed());
    // Exit status 1 with a reason on the output: the library cannot be used, and the reason says why.
    const QString said = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) {
        reason->clear();
        return true;
    }
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 1 && !said.isEmpty()) {
        *reason = said;
        return true;
    }
    *reason = QStringLiteral("O driver %1 derrubou o processo de teste ao ser carregado (%2). Ele não pode ser "
                             "usado neste computador; fale com o fabricante do módulo.")
                  .arg(quoted(path), howEnded(process.exitStatus(), process.exitCode()));
    return true;
}
