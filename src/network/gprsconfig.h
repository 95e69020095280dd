/*
 * Declares the cellular interface as a QObject whose six properties each carry a change signal, so
 * QML can bind to them and NetworkConfig can fill them from the settings store. The setters are
 * public slots and packToXml is invocable from QML.
 */
#ifndef GPRSCONFIG_H
#define GPRSCONFIG_H

#include <QObject>
#include <QString>

// The module's cellular interface.
class GprsConfig : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enable READ enable WRITE setEnable NOTIFY enableChanged)
    Q_PROPERTY(int priority READ priority WRITE setPriority NOTIFY priorityChanged)
    Q_PROPERTY(QString cellPhone READ cellPhone WRITE setCellPhone NOTIFY cellPhoneChanged)
    Q_PROPERTY(QString user READ user WRITE setUser NOTIFY userChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(QString apn READ apn WRITE setApn NOTIFY apnChanged)

public:
    explicit GprsConfig(QObject* parent = nullptr);

    bool enable() const { return m_enable; }
    int priority() const { return m_priority; }
    QString cellPhone() const { return m_cellPhone; }
    QString user() const { return m_user; }
    QString password() const { return m_password; }
    QString apn() const { return m_apn; }

    // Empty when disabled; otherwise one complete document on a single line.
    Q_INVOKABLE QString packToXml() const;

signals:
    void enableChanged(bool enable);
    void priorityChanged(int priority);
    void cellPhoneChanged(const QString& cellPhone);
    void userChanged(const QString& user);
    void passwordChanged(const QString& password);
    void apnChanged(const QString& apn);

public slots:
    void setEnable(bool enable);
    void setPriority(int priority);
    void setCellPhone(const QString& cellPhone);
    void setUser(const QString& user);
    void setPassword(const QString& password);
    void setApn(const QString& apn);

private:
    // False by default, so an object never filled from settings packs to an empty string.
    bool m_enable = false;
    // NetworkConfig reads 3 when nothing is stored, and only priorities 1 to 3 get a slot in its
    // packed text.
    int m_priority = 0;
    QString m_cellPhone;
    QString m_user;
    QString m_password;
    QString m_apn;
};

#endif // GPRSCONFIG_H
