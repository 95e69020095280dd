#ifndef QUITSIGNALWATCHER_H
#define QUITSIGNALWATCHER_H

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT (a desktop logout, Ctrl+C) into `quitRequested` on the thread that
// made the watcher, so the program ends through its event loop and writes what is queued.
// A second signal while the first is being handled ends the process the default way.
class QuitSignalWatcher : public QObject
{
    Q_OBJECT
public:
    explicit QuitSignalWatcher(QObject* parent = nullptr);
    ~QuitSignalWatcher() override;

signals:
    void quitRequested(int signalNumber);

private slots:
    void onSignal();

private:
    QSocketNotifier* m_notifier = nullptr;
};

#endif // QUITSIGNALWATCHER_H
