/*
 * Moves SIGTERM and SIGINT out of signal context through a file-scope socket pair. The handler
 * writes the signal number as one byte into one end, and a QSocketNotifier on the other end wakes
 * the event loop. There, onSignal reads the byte and emits quitRequested. The destructor puts
 * default handling back for both signals.
 */
#include "process/quitsignalwatcher.h"

#include "process/processlog.h"

#include <QDebug>
#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int s_pipe[2] = {-1, -1};

void onUnixSignal(int signalNumber)
{
    const int savedErrno = errno;
    // Only async-signal-safe calls here: hand the number over and fall back to the default.
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signalNumber, &fallback, nullptr);
    const char byte = static_cast<char>(signalNumber);
    if (s_pipe[0] >= 0) {
        const ssize_t written = ::write(s_pipe[0], &byte, 1);
        (void)written;
    }
    errno = savedErrno;
}
} // namespace
#endif

QuitSignalWatcher::QuitSignalWatcher(QObject* parent) : QObject(parent)
{
#ifdef Q_OS_UNIX
    // A later watcher reuses the pair the first one created instead of opening another.
    if (s_pipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, s_pipe) != 0) {
        qCWarning(lcProcess) << "QuitSignalWatcher: no socket pair, signals end the process at once";
        return;
    }
    ::fcntl(s_pipe[0], F_SETFL, ::fcntl(s_pipe[0], F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(s_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignalWatcher::onSignal);

    struct sigaction action = {};
    action.sa_handler = &onUnixSignal;
    sigemptyset(&action.sa_mask);
    // With SA_RESTART, system calls interrupted by the signal resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
#endif
}

QuitSignalWatcher::~QuitSignalWatcher()
{
#ifdef Q_OS_UNIX
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(SIGTERM, &fallback, nullptr);
    sigaction(SIGINT, &fallback, nullptr);
#endif
}

void QuitSignalWatcher::onSignal()
{
#ifdef Q_OS_UNIX
    char byte = 0;
    // A failed read means no byte was waiting, so no signal is reported.
    if (::read(s_pipe[1], &byte, 1) != 1)
        return;
    qCDebug(lcProcess) << "QuitSignalWatcher: signal" << int(byte) << "received, ending in order";
    emit quitRequested(int(byte));
#endif
}
