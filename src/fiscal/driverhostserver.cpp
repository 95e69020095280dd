#include "fiscal/driverhostserver.h"

#include "fiscal/driverdiagnosis.h"
#include "fiscal/driverhostclient.h"
#include "fiscal/fiscallog.h"
#include "fiscal/satabi.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QHash>
#include <QLibrary>
#include <QMutex>
#include <QProcess>
#include <QThreadPool>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#if defined(Q_OS_WIN)
#include <fcntl.h>
#include <io.h>
#include <process.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif
#if defined(Q_OS_LINUX)
#include <malloc.h>
#include <sys/prctl.h>
#endif

namespace {

// A check answers within this, whatever the library does while it loads; the program waits a
// little longer for the check itself.
const int kCheckLimitMs = 6000;

QString quoted(const QString& path)
{
    return QStringLiteral("\"%1\"").arg(QDir::toNativeSeparators(path));
}

using Message = DriverHostProtocol::Message;
using Argument = DriverHostProtocol::Argument;

// The library, loaded on the first request; a library that would not load is tried again on the
// next one, so a dependency installed meanwhile is found without a restart.
QMutex g_libraryMutex;
QLibrary* g_library = nullptr;
QHash<QByteArray, QFunctionPointer> g_functions;

int g_in = -1;
int g_out = -1;
QMutex g_writeMutex;
std::atomic<int> g_running{0};

qint64 processId()
{
#if defined(Q_OS_WIN)
    return _getpid();
#else
    return getpid();
#endif
}

void writeAll(const QByteArray& bytes)
{
    QMutexLocker lock(&g_writeMutex);
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
#if defined(Q_OS_WIN)
        const int written = _write(g_out, data, unsigned(qMin<qint64>(left, 1 << 30)));
#else
        const ssize_t written = ::write(g_out, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
#endif
        if (written <= 0)
            _exit(0); // the program is gone: nobody is left to answer
        data += written;
        left -= written;
    }
}

qint64 readSome(char* buffer, int size)
{
    for (;;) {
#if defined(Q_OS_WIN)
        return _read(g_in, buffer, unsigned(size));
#else
        const ssize_t got = ::read(g_in, buffer, size_t(size));
        if (got < 0 && errno == EINTR)
            continue;
        return got;
#endif
    }
}

void hostMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    const QByteArray line = QStringLiteral("[orvo-driver-host %1] %2\n").arg(processId()).arg(text).toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

// Keeps the protocol's streams to itself: whatever the maker's library prints goes to the error
// stream (which the program logs), never into the answers.
bool takeStandardStreams()
{
#if defined(Q_OS_WIN)
    g_in = _dup(0);
    g_out = _dup(1);
    if (g_in < 0 || g_out < 0)
        return false;
    _setmode(g_in, _O_BINARY);
    _setmode(g_out, _O_BINARY);
    const int nul = _open("NUL", _O_RDONLY);
    if (nul >= 0) {
        _dup2(nul, 0);
        _close(nul);
    }
    _dup2(2, 1);
#else
    g_in = fcntl(0, F_DUPFD_CLOEXEC, 3);
    g_out = fcntl(1, F_DUPFD_CLOEXEC, 3);
    if (g_in < 0 || g_out < 0)
        return false;
    const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null >= 0) {
        dup2(null, 0);
        close(null);
    }
    dup2(2, 1);
    signal(SIGPIPE, SIG_IGN);
#endif
#if defined(Q_OS_LINUX)
    // A module log of several megabytes crosses a 64 KB pipe in a hundred turns of the program's
    // reading thread, each waiting for its turn on a busy machine; a larger pipe needs a few.
    for (const int size : {8 << 20, 1 << 20})
        if (fcntl(g_out, F_SETPIPE_SZ, size) >= 0)
            break;
#endif
    return true;
}

// Loads the library when it is not loaded yet; the reason when it cannot be.
QString ensureLoaded(const QString& library)
{
    QMutexLocker lock(&g_libraryMutex);
    if (g_library && g_library->isLoaded())
        return QString();
    delete g_library;
    g_library = new QLibrary(library);
    if (g_library->load()) {
        qCDebug(lcHost).noquote() << QStringLiteral("Carregando driver de %1").arg(library);
        return QString();
    }
    const QString error = g_library->errorString();
    qCWarning(lcHost).noquote() << QStringLiteral("Erro Carregando driver de %1").arg(library) << error;
    const QString fileProblem = DriverDiagnosis::inspectFile(library);
    return fileProblem.isEmpty() ? DriverDiagnosis::explainLoadError(library, error) : fileProblem;
}

QFunctionPointer lookUp(const QByteArray& name)
{
    QMutexLocker lock(&g_libraryMutex);
    auto it = g_functions.constFind(name);
    if (it != g_functions.constEnd())
        return it.value();
    const QFunctionPointer function = g_library->resolve(name.constData());
    if (function)
        g_functions.insert(name, function);
    return function;
}

class Arguments
{
public:
    explicit Arguments(const QVector<Argument>& arguments) : m_arguments(arguments) {}
    int n(int index) const
    {
        return index < m_arguments.size() && m_arguments.at(index).type == Argument::Number
                   ? m_arguments.at(index).number
                   : 0;
    }
    const char* s(int index) const
    {
        if (index >= m_arguments.size() || m_arguments.at(index).type != Argument::String)
            return nullptr;
        return m_arguments.at(index).text.constData();
    }

private:
    const QVector<Argument>& m_arguments;
};

using Invoker = std::function<char*(QFunctionPointer, const Arguments&)>;

template <typename Fn> Fn as(QFunctionPointer function)
{
    return reinterpret_cast<Fn>(function);
}

const QHash<QByteArray, Invoker>& invokers()
{
    static const QHash<QByteArray, Invoker> table = {
        {"AtivarSAT", [](QFunctionPointer f,
                         const Arguments& a) { return as<AtivarSATFn>(f)(a.n(0), a.n(1), a.s(2), a.s(3), a.n(4)); }},
        {"EnviarDadosVenda",
         [](QFunctionPointer f, const Arguments& a) { return as<EnviarDadosVendaFn>(f)(a.n(0), a.s(1), a.s(2)); }},
        {"CancelarUltimaVenda",
         [](QFunctionPointer f, const Arguments& a) {
             return as<CancelarUltimaVendaFn>(f)(a.n(0), a.s(1), a.s(2), a.s(3));
         }},
        {"ConsultarSAT", [](QFunctionPointer f, const Arguments& a) { return as<ConsultarSATFn>(f)(a.n(0)); }},
        {"TesteFimAFim",
         [](QFunctionPointer f, const Arguments& a) { return as<TesteFimAFimFn>(f)(a.n(0), a.s(1), a.s(2)); }},
        {"ConsultarStatusOperacional",
         [](QFunctionPointer f, const Arguments& a) { return as<ConsultarStatusOperacionalFn>(f)(a.n(0), a.s(1)); }},
        {"ConsultarStatusOperacionalMFE",
         [](QFunctionPointer f, const Arguments& a) { return as<ConsultarStatusOperacionalMFEFn>(f)(a.n(0), a.s(1)); }},
        {"ConsultarNumeroSessao",
         [](QFunctionPointer f, const Arguments& a) { return as<ConsultarNumeroSessaoFn>(f)(a.n(0), a.s(1), a.n(2)); }},
        {"ConsultarUltimaSessaoFiscal",
         [](QFunctionPointer f, const Arguments& a) { return as<ConsultarUltimaSessaoFiscalFn>(f)(a.n(0), a.s(1)); }},
        {"ConfigurarInterfaceDeRede",
         [](QFunctionPointer f, const Arguments& a) {
             return as<ConfigurarInterfaceDeRedeFn>(f)(a.n(0), a.s(1), a.s(2));
         }},
        {"ConfigurarInterfaceDeRedeMFE",
         [](QFunctionPointer f, const Arguments& a) {
             return as<ConfigurarInterfaceDeRedeMFEFn>(f)(a.n(0), a.s(1), a.s(2));
         }},
        {"AssociarAssinatura",
         [](QFunctionPointer f, const Arguments& a) {
             return as<AssociarAssinaturaFn>(f)(a.n(0), a.s(1), a.s(2), a.s(3));
         }},
        {"AtualizarSoftwareSAT",
         [](QFunctionPointer f, const Arguments& a) { return as<AtualizarSoftwareSATFn>(f)(a.n(0), a.s(1)); }},
        {"ExtrairLogs", [](QFunctionPointer f, const Arguments& a) { return as<ExtrairLogsFn>(f)(a.n(0), a.s(1)); }},
        {"BloquearSAT", [](QFunctionPointer f, const Arguments& a) { return as<BloquearSATFn>(f)(a.n(0), a.s(1)); }},
        {"DesbloquearSAT",
         [](QFunctionPointer f, const Arguments& a) { return as<DesbloquearSATFn>(f)(a.n(0), a.s(1)); }},
        {"TrocarCodigoDeAtivacao",
         [](QFunctionPointer f, const Arguments& a) {
             return as<TrocarCodigoDeAtivacaoFn>(f)(a.n(0), a.s(1), a.n(2), a.s(3), a.s(4));
         }},
    };
    return table;
}

// Calls run on many threads, and glibc gives each thread an arena of its own. After the first
// large answer (a module log) is freed, glibc raises its threshold for mapping large blocks to
// that size, so every later log answer is carved from an arena instead and stays with it when
// freed: a host that served a few logs on different threads was seen holding 400-490 MB while
// answering nothing but ConsultarSAT. A fixed threshold and few arenas keep large answers mapped
// and returned, and what is freed goes back after each large answer.
const qint64 kLargeAnswer = 1 << 20;

void boundMemory()
{
#if defined(Q_OS_LINUX) && defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_ARENA_MAX, 4);
#endif
}

void giveBackMemory()
{
#if defined(Q_OS_LINUX) && defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace

QByteArray DriverHostServer::runCall(const QString& library, const Message& request)
{
    const QString failure = ensureLoaded(library);
    if (!failure.isEmpty()) {
        const QByteArray reason = failure.toUtf8();
        return DriverHostProtocol::answerFrame(request.id, DriverHostProtocol::LoadFailure, reason.constData(),
                                               reason.size());
    }
    const auto invoker = invokers().constFind(request.name);
    const QFunctionPointer function = invoker == invokers().constEnd() ? nullptr : lookUp(request.name);
    if (!function) {
        qCWarning(lcHost).noquote() << "export not found:" << request.name << "in" << library;
        const QByteArray reason = DriverDiagnosis::missingFunction(library, QString::fromLatin1(request.name)).toUtf8();
        return DriverHostProtocol::answerFrame(request.id, DriverHostProtocol::MissingFunction, reason.constData(),
                                               reason.size());
    }
    const char* answer = invoker.value()(function, Arguments(request.arguments));
    if (!answer)
        return DriverHostProtocol::answerFrame(request.id, DriverHostProtocol::Null, nullptr, 0);
    // Copied at once: the text is the driver's and stays readable only until this thread calls again.
    return DriverHostProtocol::answerFrame(request.id, DriverHostProtocol::Text, answer, int(std::strlen(answer)));
}

int DriverHostServer::main(int argc, char** argv)
{
    qInstallMessageHandler(hostMessage);
    QString mode;
    QString library;
    qint64 parent = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QByteArray option(argv[i]);
        if (option == "--serve" || option == "--check" || option == "--load") {
            mode = QString::fromLatin1(option);
            library = QString::fromLocal8Bit(argv[i + 1]);
        } else if (option == "--parent") {
            parent = QByteArray(argv[i + 1]).toLongLong();
        }
    }
    if (mode == QLatin1String("--check")) {
        QCoreApplication application(argc, argv); // for the path of this program
        return check(library, QCoreApplication::applicationFilePath());
    }
    if (mode == QLatin1String("--load"))
        return load(library);
    if (mode == QLatin1String("--serve"))
        return serve(library, parent);
    std::fprintf(stderr, "usage: orvo-driver-host --serve <library> [--parent <pid>] | --check <library>\n");
    return 2;
}

int DriverHostServer::load(const QString& library)
{
    QString reason = DriverDiagnosis::inspectFile(library);
    if (reason.isEmpty())
        reason = DriverDiagnosis::inspectLoad(library, true);
    // Exit status 0 only for a usable library (and then nothing is said), so scripts can rely on
    // it; the reason is one line of text for whoever reads it in a terminal.
    if (reason.isEmpty())
        return 0;
    const QByteArray text = reason.toUtf8() + '\n';
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
    return 1;
}

int DriverHostServer::check(const QString& library, const QString& self)
{
    // The library's own start-up code runs in a process of its own, watched: one that hangs is
    // named after the limit, one that crashes after what ended it, and the check always answers.
    QString reason;
    QProcess loader;
    loader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    loader.start(self, {QStringLiteral("--load"), library});
    if (!loader.waitForStarted(kCheckLimitMs)) {
        reason =
            QStringLiteral("O teste do driver %1 não pôde ser feito: %2").arg(quoted(library), loader.errorString());
    } else if (!loader.waitForFinished(kCheckLimitMs)) {
        loader.kill();
        loader.waitForFinished(2000);
        reason = QStringLiteral("O driver %1 não terminou de carregar em %2 segundos. Ele pode estar esperando por um "
                                "equipamento ou por outro programa.")
                     .arg(quoted(library))
                     .arg(kCheckLimitMs / 1000);
    } else if (loader.exitStatus() == QProcess::CrashExit || (loader.exitCode() != 0 && loader.exitCode() != 1)) {
        reason = QStringLiteral("O driver %1 derrubou o processo de teste ao ser carregado (%2). Ele não pode ser "
                                "usado neste computador; fale com o fabricante do módulo.")
                     .arg(quoted(library), DriverHostClient::howEnded(loader.exitStatus(), loader.exitCode()));
    } else {
        reason = QString::fromUtf8(loader.readAllStandardOutput()).trimmed();
        if (reason.isEmpty() && loader.exitCode() != 0)
            reason = QStringLiteral("O driver %1 não pode ser usado.").arg(quoted(library));
    }
    qCDebug(lcHost).noquote() << "check" << library << (reason.isEmpty() ? QStringLiteral("ok") : reason);
    // As the loading says it: status 0 and nothing for a usable library, 1 and one line otherwise.
    if (reason.isEmpty())
        return 0;
    const QByteArray text = reason.toUtf8() + '\n';
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
    return 1;
}

int DriverHostServer::serve(const QString& library, qint64 parent)
{
#if defined(Q_OS_LINUX)
    // Never outlive the program: the kernel ends this process when the program's thread that
    // started it goes, even while a driver call hangs.
    // A group of its own, so processes the driver starts end with it: when the program ends
    // first the kernel says so with SIGTERM, and the whole group goes.
    setpgid(0, 0);
    signal(SIGTERM, [](int) { ::kill(0, SIGKILL); });
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (parent > 0 && getppid() != parent)
        return 0;
#else
    Q_UNUSED(parent)
#endif
    if (!takeStandardStreams()) {
        qCWarning(lcHost) << "cannot take the standard streams";
        return 1;
    }
    qCDebug(lcHost).noquote() << "serving" << library;
    boundMemory();

    auto* pool = new QThreadPool; // never deleted: a hanging driver call must not hold up the end
    pool->setMaxThreadCount(256);
    // An idle thread goes soon, and with it whatever the driver keeps for each thread (its last
    // answer: a module log of tens of megabytes).
    pool->setExpiryTimeout(5000);

    QByteArray buffer;
    int offset = 0;
    char chunk[64 * 1024];
    for (;;) {
        const qint64 got = readSome(chunk, int(sizeof(chunk)));
        if (got <= 0)
            break; // the program closed the channel or ended
        if (offset > 0 && offset == buffer.size()) {
            buffer.clear();
            offset = 0;
        }
        buffer.append(chunk, int(got));
        Message request;
        bool bad = false;
        while (DriverHostProtocol::takeMessage(buffer, offset, request, bad)) {
            if (request.kind != DriverHostProtocol::Call)
                continue;
            ++g_running;
            pool->start([library, request] {
                const qint64 size = [&] {
                    const QByteArray frame = runCall(library, request);
                    writeAll(frame);
                    return qint64(frame.size());
                }();
                --g_running;
                if (size > kLargeAnswer)
                    giveBackMemory();
            });
        }
        if (bad) {
            qCWarning(lcHost) << "damaged request stream; ending";
            break;
        }
        if (offset > (1 << 20)) {
            buffer.remove(0, offset);
            offset = 0;
        }
    }

    // An orderly end lets the library save what it holds; a call that still hangs is abandoned.
    if (pool->waitForDone(1500) && g_running.load() == 0) {
        qCDebug(lcHost) << "ending";
        std::fflush(stderr);
        std::exit(0);
    }
    qCDebug(lcHost) << "ending with" << g_running.load() << "driver calls still running";
    std::fflush(stderr);
    _exit(0);
}
