/*
 * Holds the Wi-Fi interface settings as Qt properties and turns them into the module's XML
 * fragment. Each setter stores the value and emits its signal only on a real change, so equal
 * writes from bindings do nothing. packToXml puts the interface type first, then the LanConfig's
 * addressing, then the network fields, and wraps it all with LanConfig::wrapDocument.
 */
#include "network/wificonfig.h"

#include "network/lanconfig.h"
#include "network/networklog.h"

#include <QDebug>

// The LanConfig is parented to this object, so it is deleted along with it.
WifiConfig::WifiConfig(QObject* parent) : QObject(parent), m_lanConfig(new LanConfig(this)) {}

void WifiConfig::setSsid(const QString& ssid)
{
    if (m_ssid == ssid)
        return;
    m_ssid = ssid;
    emit ssidChanged(m_ssid);
}

void WifiConfig::setPrivacy(const QString& privacy)
{
    if (m_privacy == privacy)
        return;
    m_privacy = privacy;
    emit privacyChanged(m_privacy);
}

void WifiConfig::setCode(const QString& code)
{
    if (m_code == code)
        return;
    m_code = code;
    emit codeChanged(m_code);
}

void WifiConfig::setPriority(int priority)
{
    qCDebug(lcNetwork) << Q_FUNC_INFO << priority;
    if (m_priority == priority)
        return;
    m_priority = priority;
    emit priorityChanged(m_priority);
}

void WifiConfig::setEnable(bool enable)
{
    if (m_enable == enable)
        return;
    m_enable = enable;
    emit enableChanged(m_enable);
}

void WifiConfig::setLanConfig(LanConfig* lanConfig)
{
    if (m_lanConfig == lanConfig)
        return;
    m_lanConfig = lanConfig;
    emit lanConfigChanged(m_lanConfig);
}

QString WifiConfig::packToXml() const
{
    // A disabled interface yields an empty string, not an empty document.
    if (!m_enable)
        return QString();
    QString xml = QStringLiteral("<tipoInter>WIFI</tipoInter>");
    if (m_lanConfig)
        xml += m_lanConfig->packAddressing();
    // The SSID and code are free text and are escaped; the security type goes in as stored.
    xml += QStringLiteral("<SSID>%1</SSID>").arg(m_ssid.toHtmlEscaped());
    xml += QStringLiteral("<codigo>%1</codigo>").arg(m_code.toHtmlEscaped());
    xml += QStringLiteral("<seg>%1</seg>").arg(m_privacy);
    return LanConfig::wrapDocument(xml);
}
