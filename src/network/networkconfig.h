#ifndef NETWORKCONFIG_H
#define NETWORKCONFIG_H

// Complete types for the object properties: Qt 6 registers every property type with the meta-object.
#include "network/gprsconfig.h"
#include "network/lanconfig.h"
#include "network/wificonfig.h"

#include <QObject>
#include <QString>

class QSettings;

// The module's three network interfaces as the technician prepares them, kept in the
// application's own settings store (not the module settings store) and packed into the
// configuration text the module takes.
class NetworkConfig : public QObject
{
    Q_OBJECT
    Q_PROPERTY(LanConfig* lanConfig READ lanConfig WRITE setLanConfig NOTIFY lanConfigChanged)
    Q_PROPERTY(WifiConfig* wifiConfig READ wifiConfig WRITE setWifiConfig NOTIFY wifiConfigChanged)
    Q_PROPERTY(GprsConfig* gprsConfig READ gprsConfig WRITE setGprsConfig NOTIFY gprsConfigChanged)

public:
    explicit NetworkConfig(QObject* parent = nullptr);

    LanConfig* lanConfig() const { return m_lanConfig; }
    WifiConfig* wifiConfig() const { return m_wifiConfig; }
    GprsConfig* gprsConfig() const { return m_gprsConfig; }

    Q_INVOKABLE void readData();
    Q_INVOKABLE void saveData();
    Q_INVOKABLE QString packToXml() const;

    // The configuration text with every password and network key blanked, for debug lines.
    static QString maskSecrets(const QString& xml);

signals:
    void lanConfigChanged(LanConfig* lanConfig);
    void wifiConfigChanged(WifiConfig* wifiConfig);
    void gprsConfigChanged(GprsConfig* gprsConfig);

public slots:
    void setLanConfig(LanConfig* lanConfig);
    void setWifiConfig(WifiConfig* wifiConfig);
    void setGprsConfig(GprsConfig* gprsConfig);

private:
    // Tells the log's mask the passwords held now, so no record shows them.
    void rememberSecrets() const;
    // `moved` is set when a password left the file for the keyring.
    static void readAddressing(QSettings& settings, LanConfig* lan, bool& moved);
    static void saveAddressing(QSettings& settings, const LanConfig* lan);
    // Says in the window when what was written to `settings` did not reach the file.
    static void reportFailedWrite(QSettings& settings);

    LanConfig* m_lanConfig = nullptr;
    WifiConfig* m_wifiConfig = nullptr;
    GprsConfig* m_gprsConfig = nullptr;
};

#endif // NETWORKCONFIG_H
