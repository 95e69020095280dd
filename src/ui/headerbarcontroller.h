#ifndef HEADERBARCONTROLLER_H
#define HEADERBARCONTROLLER_H

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

class FiscalModule;
class Settings;

// What the header bar shows about the module: whether it answers, the state it serves and why
// that state is not known yet; and the check behind it, one at a time, each answer also told as
// a sentence for the tray.
class HeaderBarController : public QObject
{
    Q_OBJECT
    // g_settings.
    Q_PROPERTY(QObject* settings READ settings WRITE setSettings NOTIFY settingsChanged)
    // The state's abbreviation in the indicators' circles ("SP"); "?" until the module answered.
    Q_PROPERTY(QString ufBadge READ ufBadge WRITE setUfBadge NOTIFY ufBadgeChanged)
    // Why the circles show "?", for their tool tips; empty once they show a state.
    Q_PROPERTY(QString unknownState READ unknownState NOTIFY unknownStateChanged)
    // Whether the module's last word says it is there (its kind, SAT or MFE, in the answer).
    Q_PROPERTY(bool moduleAnswering READ moduleAnswering NOTIFY moduleAnsweringChanged)
    Q_PROPERTY(bool consulting READ consulting NOTIFY consultingChanged)
    // Whether the module has answered a check yet.
    Q_PROPERTY(bool answered READ answered NOTIFY answeredChanged)

public:
    explicit HeaderBarController(QObject* parent = nullptr);

    QObject* settings() const;
    QString ufBadge() const { return m_ufBadge; }
    QString unknownState() const;
    bool moduleAnswering() const { return m_moduleAnswering; }
    bool consulting() const { return m_consulting; }
    bool answered() const { return m_answered; }

    // The module the checks go through ("headerControl"), for whoever waits on its answers.
    FiscalModule* module() const { return m_module; }

    // Asks the module whether it is there, unless the last question is still unanswered: a
    // driver that hangs keeps its call, and asking again on every activation would pile up calls
    // that all hang.
    Q_INVOKABLE void consult();
    // What an answer (the payload of "ConsultarSAT") says for the indicators.
    void takeAnswer(const QString& payload);

signals:
    void settingsChanged();
    void ufBadgeChanged();
    void unknownStateChanged();
    void moduleAnsweringChanged();
    void consultingChanged();
    void answeredChanged();
    // Every check's answer, for the tray.
    void notification(const QString& title, const QString& message);

public slots:
    void setSettings(QObject* settings);
    void setUfBadge(const QString& badge);

private:
    void onReceived(const QJsonObject& obj);
    void setConsulting(bool consulting);

    FiscalModule* m_module = nullptr;
    QPointer<Settings> m_settings;
    QString m_ufBadge = QStringLiteral("?");
    bool m_moduleAnswering = false;
    bool m_consulting = false;
    bool m_answered = false;
};

#endif // HEADERBARCONTROLLER_H
