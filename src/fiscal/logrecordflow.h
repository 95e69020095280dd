#ifndef LOGRECORDFLOW_H
#define LOGRECORDFLOW_H

#include <QMetaType>
#include <QMutex>
#include <QSharedPointer>
#include <QWaitCondition>

// Paces one extraction's batches of module log records. The worker decodes far faster than the
// GUI thread can show rows; it may run only a few batches ahead, so the GUI thread's queue never
// fills with the whole log (the window would stop painting until it had drained) and the records
// waiting to be shown stay few.
class LogRecordFlow
{
public:
    explicit LogRecordFlow(int window = 8);

    // Worker: waits for room for one more batch (for a while at most); false once nobody takes
    // batches any more.
    bool acquire();
    // GUI thread: one batch was taken.
    void release();
    // GUI thread: no more batches will be taken (the receiver is gone).
    void close();

private:
    QMutex m_mutex;
    QWaitCondition m_room;
    int m_free;
    bool m_closed = false;
};

using LogRecordFlowPtr = QSharedPointer<LogRecordFlow>;
Q_DECLARE_METATYPE(LogRecordFlowPtr)

#endif // LOGRECORDFLOW_H
