/*
 * Stores one IP interface's addressing and proxy settings and serializes them for the module.
 * Setters change and signal only on a new value. packAddressing writes the addressing type, adds
 * the static addresses only for IPFIX, and adds proxy elements that depend on the proxy mode.
 * packToXml puts the cable's interface element in front and wraps the result with wrapDocument,
 * which GprsConfig uses too.
 */
#include "network/lanconfig.h"

#include "network/networklog.h"

#include <QDebug>

LanConfig::LanConfig(QObject* parent) : QObject(parent) {}

void LanConfig::setLanType(const QString& lanType)
{
    if (m_lanType == lanType)
        return;
    m_lanType = lanType;
    emit lanTypeChanged(m_lanType);
}

void LanConfig::setLanIP(const QString& lanIP)
{
    if (m_lanIP == lanIP)
        return;
    m_lanIP = lanIP;
    emit lanIPChanged(m_lanIP);
}

void LanConfig::setLanGW(const QString& lanGW)
{
    if (m_lanGW == lanGW)
        return;
    m_lanGW = lanGW;
    emit lanGWChanged(m_lanGW);
}

void LanConfig::setLanMask(const QString& lanMask)
{
    if (m_lanMask == lanMask)
        return;
    m_lanMask = lanMask;
    emit lanMaskChanged(m_lanMask);
}

void LanConfig::setLanDNS1(const QString& lanDNS1)
{
    if (m_lanDNS1 == lanDNS1)
        return;
    m_lanDNS1 = lanDNS1;
    emit lanDNS1Changed(m_lanDNS1);
}

void LanConfig::setLanDNS2(const QString& lanDNS2)
{
    if (m_lanDNS2 == lanDNS2)
        return;
    m_lanDNS2 = lanDNS2;
    emit lanDNS2Changed(m_lanDNS2);
}

void LanConfig::setProxyIP(const QString& proxyIP)
{
    if (m_proxyIP == proxyIP)
        return;
    m_proxyIP = proxyIP;
    emit proxyIPChanged(m_proxyIP);
}

void LanConfig::setProxyPort(const QString& proxyPort)
{
    if (m_proxyPort == proxyPort)
        return;
    m_proxyPort = proxyPort;
    emit proxyPortChanged(m_proxyPort);
}

void LanConfig::setProxyUser(const QString& proxyUser)
{
    if (m_proxyUser == proxyUser)
        return;
    m_proxyUser = proxyUser;
    emit proxyUserChanged(m_proxyUser);
}

void LanConfig::setProxyPassWord(const QString& proxyPassWord)
{
    if (m_proxyPassWord == proxyPassWord)
        return;
    m_proxyPassWord = proxyPassWord;
    emit proxyPassWordChanged(m_proxyPassWord);
}

void LanConfig::setPriority(int priority)
{
    // Logged before the equality check, so repeated values are logged as well.
    qCDebug(lcNetwork) << Q_FUNC_INFO << priority;
    if (m_priority == priority)
        return;
    m_priority = priority;
    emit priorityChanged(m_priority);
}

void LanConfig::setEnable(bool enable)
{
    if (m_enable == enable)
        return;
    m_enable = enable;
    emit enableChanged(m_enable);
}

void LanConfig::setProxy(int proxy)
{
    if (m_proxy == proxy)
        return;
    m_proxy = proxy;
    emit proxyChanged(m_proxy);
}

QString LanConfig::wrapDocument(const QString& elements)
{
    // Nothing is placed between the declaration, the root and the elements: elements <a>1</a>
    // become the XML declaration followed by <config><a>1</a></config>.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><config>") + elements +
           QStringLiteral("</config>");
}

QString LanConfig::packAddressing() const
{
    // The type is written as stored. Any value other than exactly IPFIX, such as NetworkConfig's
    // default "0", leaves out all five address elements.
    QString xml = QStringLiteral("<tipoLan>%1</tipoLan>").arg(m_lanType);
    if (m_lanType == QLatin1String("IPFIX")) {
        xml += QStringLiteral("<lanIP>%1</lanIP>").arg(m_lanIP);
        xml += QStringLiteral("<lanMask>%1</lanMask>").arg(m_lanMask);
        xml += QStringLiteral("<lanGW>%1</lanGW>").arg(m_lanGW);
        xml += QStringLiteral("<lanDNS1>%1</lanDNS1>").arg(m_lanDNS1);
        xml += QStringLiteral("<lanDNS2>%1</lanDNS2>").arg(m_lanDNS2);
    }
    // Mode 0 writes only this element. Modes 1 and 2 add the address and port, and only mode 1
    // adds the credentials: mode 2 gives proxy, proxy_ip and proxy_porta but no user or password.
    // Any other mode writes only this element.
    xml += QStringLiteral("<proxy>%1</proxy>").arg(m_proxy);
    if (m_proxy == 1 || m_proxy == 2) {
        xml += QStringLiteral("<proxy_ip>%1</proxy_ip>").arg(m_proxyIP);
        xml += QStringLiteral("<proxy_porta>%1</proxy_porta>").arg(m_proxyPort);
    }
    if (m_proxy == 1) {
        // The credentials are escaped. The proxy_senha element is one that
        // NetworkConfig::maskSecrets blanks in debug output.
        xml += QStringLiteral("<proxy_user>%1</proxy_user>").arg(m_proxyUser.toHtmlEscaped());
        xml += QStringLiteral("<proxy_senha>%1</proxy_senha>").arg(m_proxyPassWord.toHtmlEscaped());
    }
    return xml;
}

QString LanConfig::packToXml() const
{
    // When disabled, the result is an empty string, so this interface's priority slot in
    // NetworkConfig's text stays empty.
    if (!m_enable)
        return QString();
    return wrapDocument(QStringLiteral("<tipoInter>ETHE</tipoInter>") + packAddressing());
}
