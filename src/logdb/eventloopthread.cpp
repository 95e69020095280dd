/*
 * A named QThread whose run logs its start and then only runs the event loop until told to quit.
 */
#include "logdb/eventloopthread.h"

#include "logdb/logdblog.h"

#include <QDebug>

EventLoopThread::EventLoopThread(const QString& name, QObject* parent) : QThread(parent), m_name(name)
{
    setObjectName(name);
}

void EventLoopThread::run()
{
    qCDebug(lcLogDb).noquote() << "EventLoopThread" << QStringLiteral("iniciando thread para %1").arg(m_name);
    exec();
}
