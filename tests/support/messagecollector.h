#ifndef MESSAGECOLLECTOR_H
#define MESSAGECOLLECTOR_H

#include <QMutex>
#include <QStringList>
#include <QtGlobal>

namespace OrvoTest {

// Keeps every message of the framework's logging, from any thread, while it lives, so a test can
// look for what the program said. With `passOn`, the messages still reach the handler that was
// there before (the test framework's, which prints them and checks expected ones).
class MessageCollector
{
public:
    explicit MessageCollector(bool passOn = false);
    ~MessageCollector();
    MessageCollector(const MessageCollector&) = delete;
    MessageCollector& operator=(const MessageCollector&) = delete;

    QStringList messages() const;
    // True when a message holds `text`.
    bool contains(const QString& text) const;
    void clear();

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& text);

    mutable QMutex m_lock;
    QStringList m_messages;
    bool m_passOn;
    QtMessageHandler m_previous = nullptr;
};

} // namespace OrvoTest

#endif // MESSAGECOLLECTOR_H
