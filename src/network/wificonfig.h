#ifndef WIFICONFIG_H
#define WIFICONFIG_H

// Complete types for the object properties: Qt 6 registers every property type with the meta-object.
#include "network/lanconfig.h"

#include <QObject>
#include <QString>

// The module's Wi-Fi interface: the network it joins plus its own addressing and proxy. Its
// priority and enable flag are its own; those of its LanConfig play no part.
class WifiConfig : public QObject
{
    Q_OBJECT
    Q_PROPERTY(LanConfig* lanConfig READ lanConfig WRITE setLanConfig NOTIFY lanConfigChanged)
    Q_PROPERTY(QString ssid READ ssid WRITE setSsid NOTIFY ssidChanged)
    Q_PROPERTY(QString privacy READ privacy WRITE setPrivacy NOTIFY privacyChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(int priority READ priority WRITE setPriority NOTIFY priorityChanged)
    Q_PROPERTY(bool enable READ enable WRITE setEnable NOTIFY enableChanged)

public:
    explicit WifiConfig(QObject* parent = nullptr);

    LanConfig* lanConfig() const { return m_lanConfig; }
    QString ssid() const { return m_ssid; }
    QString privacy() const { return m_privacy; }
    QString code() const { return m_code; }
    int priority() const { return m_priority; }
    bool enable() const { return m_enable; }

    Q_INVOKABLE QString packToXml() const;

signals:
    void ssidChanged(const QString& ssid);
    void privacyChanged(const QString& privacy);
    void codeChanged(const QString& code);
    void priorityChanged(int priority);
    void enableChanged(bool enable);
    void lanConfigChanged(LanConfig* lanConfig);

public slots:
    void setSsid(const QString& ssid);
    void setPrivacy(const QString& privacy);
    void setCode(const QString& code);
    void setPriority(int priority);
    void setEnable(bool enable);
    void setLanConfig(LanConfig* lanConfig);

private:
    LanConfig* m_lanConfig = nullptr;
    QString m_ssid;
    QString m_privacy;
    QString m_code;
    int m_priority = 0;
    bool m_enable = false;
};

#endif // WIFICONFIG_H
