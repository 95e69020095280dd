/*
 * Holds the cellular interface's settings as notifying properties and turns them into the module's
 * configuration document. Each setter stores and signals a value only when it differs from the
 * held one, so bindings see no repeated notifications. packToXml writes the cellular elements with
 * DHCP addressing and proxy 0 fixed. It then passes them to LanConfig::wrapDocument, which adds
 * the header and root element that the cable's document also uses.
 */
#include "network/gprsconfig.h"

#include "network/lanconfig.h"
#include "network/networklog.h"

#include <QDebug>

GprsConfig::GprsConfig(QObject* parent) : QObject(parent) {}

void GprsConfig::setEnable(bool enable)
{
    if (m_enable == enable)
        return;
    m_enable = enable;
    emit enableChanged(m_enable);
}

void GprsConfig::setPriority(int priority)
{
    // Logged before the equality check, so a repeated value is logged even though nothing changes.
    qCDebug(lcNetwork) << Q_FUNC_INFO << priority;
    if (m_priority == priority)
        return;
    m_priority = priority;
    emit priorityChanged(m_priority);
}

void GprsConfig::setCellPhone(const QString& cellPhone)
{
    if (m_cellPhone == cellPhone)
        return;
    m_cellPhone = cellPhone;
    emit cellPhoneChanged(m_cellPhone);
}

void GprsConfig::setUser(const QString& user)
{
    if (m_user == user)
        return;
    m_user = user;
    emit userChanged(m_user);
}

void GprsConfig::setPassword(const QString& password)
{
    if (m_password == password)
        return;
    m_password = password;
    emit passwordChanged(m_password);
}

void GprsConfig::setApn(const QString& apn)
{
    if (m_apn == apn)
        return;
    m_apn = apn;
    emit apnChanged(m_apn);
}

QString GprsConfig::packToXml() const
{
    // A disabled interface yields an empty string, which NetworkConfig::packToXml leaves as an
    // empty slot between its separators.
    if (!m_enable)
        return QString();
    QString xml = QStringLiteral("<tipoInter>GPR1</tipoInter><tipoLan>DHCP</tipoLan>");
    xml += QStringLiteral("<phone>%1</phone>").arg(m_cellPhone);
    // APN, user and password go through toHtmlEscaped so that a '<' or '&' cannot break the
    // element: an APN of a&b is written as a&amp;b.
    xml += QStringLiteral("<APN>%1</APN>").arg(m_apn.toHtmlEscaped());
    xml += QStringLiteral("<usuario>%1</usuario>").arg(m_user.toHtmlEscaped());
    xml += QStringLiteral("<senha>%1</senha>").arg(m_password.toHtmlEscaped());
    xml += QStringLiteral("<proxy>0</proxy>");
    return LanConfig::wrapDocument(xml);
}
