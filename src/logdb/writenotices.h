#ifndef WRITENOTICES_H
#define WRITENOTICES_H

#include <QObject>
#include <QString>
#include <QStringList>

// Every write the program could not do (the settings, the database, a file), said in the window
// rather than only in the log or in a tray that may not exist. Any thread may report; the notices
// reach the GUI thread, where the main window shows them in a banner until dismissed.
class WriteNotices : public QObject
{
    Q_OBJECT
    // The notices not dismissed yet, newest last, one a line.
    Q_PROPERTY(QString text READ text NOTIFY textChanged)

public:
    static WriteNotices* instance();
    // Logs the notice and shows it; the same notice twice is shown once.
    static void report(const QString& notice);

    QString text() const { return m_notices.join(QLatin1Char('\n')); }

    // At most this many notices are shown at once; older ones give way.
    static const int kMaxShown = 3;

public slots:
    void dismiss();

signals:
    void textChanged(const QString& text);

private:
    WriteNotices() = default;
    void add(const QString& notice);

    QStringList m_notices;
};

#endif // WRITENOTICES_H
