#ifndef EVENTLOOPTHREAD_H
#define EVENTLOOPTHREAD_H

#include <QString>
#include <QThread>

// A worker thread that only runs an event loop: the database managers live in one and receive
// their work as queued slot calls.
class EventLoopThread : public QThread
{
    Q_OBJECT
public:
    explicit EventLoopThread(const QString& name, QObject* parent = nullptr);

    QString name() const { return m_name; }

protected:
    void run() override;

private:
    QString m_name;
};

#endif // EVENTLOOPTHREAD_H
