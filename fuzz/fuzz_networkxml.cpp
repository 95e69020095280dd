// The interface documents sent to the module, built from whatever the technician typed: one value
// a line, in the order below. A document always parses when the values sent unescaped hold no
// markup, the escaped values come back exactly, and the masked copy shows no secret.
#include "network/gprsconfig.h"
#include "network/lanconfig.h"
#include "network/networkconfig.h"
#include "network/wificonfig.h"

#include <QMap>
#include <QStringList>
#include <QXmlStreamReader>

#include <cstdint>
#include <cstdlib>

namespace {

enum Field
{
    LanType,
    LanIp,
    LanMask,
    LanGateway,
    LanDns1,
    LanDns2,
    Proxy,
    ProxyIp,
    ProxyPort,
    ProxyUser,
    ProxyPassword,
    Ssid,
    WifiCode,
    Privacy,
    Phone,
    Apn,
    CellUser,
    CellPassword
};

// Characters an XML 1.0 document can carry as they are (line breaks would be normalised).
bool plainXmlText(const QString& value)
{
    // Rejects tab, CR and every other code below 0x20, the noncharacters FFFE and FFFF, and each
    // surrogate half. That means any character outside the BMP fails too.
    for (const QChar c : value)
        if (c.unicode() < 0x20 || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF || c.isSurrogate())
            return false;
    return true;
}

bool noMarkup(const QString& value)
{
    // Quotes pass; only the three characters that start a tag or an entity are refused.
    return plainXmlText(value) && !value.contains(QLatin1Char('<')) && !value.contains(QLatin1Char('>')) &&
           !value.contains(QLatin1Char('&'));
}

// The document's elements by name, or false when it does not parse.
bool readDocument(const QString& xml, QMap<QString, QString>* elements)
{
    // The root element must be named config. Otherwise the document counts as unparsed, whatever
    // follows.
    QXmlStreamReader reader(xml);
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("config"))
        return false;
    // Each child's text goes under its name. A repeated name keeps its last text.
    while (reader.readNextStartElement())
        elements->insert(reader.name().toString(), reader.readElementText());
    // Reads to the end so an error after the last child element still makes the document fail.
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}

void check(const QString& xml, const QMap<QString, QString>& expected, bool parses)
{
    // The frame is checked even when the values make the document unparseable.
    if (!xml.startsWith(QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?><config>")) ||
        !xml.endsWith(QLatin1String("</config>")))
        std::abort();
    // With markup or control characters in an unescaped value, only the frame is held to account.
    if (!parses)
        return;
    QMap<QString, QString> elements;
    if (!readDocument(xml, &elements))
        std::abort();
    // Only expected names are compared. A missing element reads as empty, so an empty expected
    // value passes without its element.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        if (elements.value(it.key()) != it.value())
            std::abort();
    // The masked copy must still parse. Any senha, codigo or proxy_senha element in it must read
    // exactly eight asterisks.
    QMap<QString, QString> masked;
    if (!readDocument(NetworkConfig::maskSecrets(xml), &masked))
        std::abort();
    for (const char* secret : {"senha", "codigo", "proxy_senha"})
        if (masked.contains(QLatin1String(secret)) && masked.value(QLatin1String(secret)) != QLatin1String("********"))
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Splitting at LF means no value holds an LF, though a CR can still reach one.
    const QStringList v =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size)).split(QLatin1Char('\n'));
    auto at = [&v](Field field) { return v.value(field); };

    LanConfig lan;
    lan.setEnable(true);
    lan.setLanType(at(LanType));
    lan.setLanIP(at(LanIp));
    lan.setLanMask(at(LanMask));
    lan.setLanGW(at(LanGateway));
    lan.setLanDNS1(at(LanDns1));
    lan.setLanDNS2(at(LanDns2));
    // Text that is not a number gives 0, which leaves the proxy credentials out of the expected
    // set.
    lan.setProxy(at(Proxy).toInt());
    lan.setProxyIP(at(ProxyIp));
    lan.setProxyPort(at(ProxyPort));
    lan.setProxyUser(at(ProxyUser));
    lan.setProxyPassWord(at(ProxyPassword));

    WifiConfig wifi;
    wifi.setEnable(true);
    wifi.setSsid(at(Ssid));
    wifi.setCode(at(WifiCode));
    wifi.setPrivacy(at(Privacy));
    // The Wi-Fi interface carries its own LanConfig, filled from the LAN one so both documents
    // hold the same addressing.
    LanConfig* wifiLan = wifi.lanConfig();
    wifiLan->setLanType(lan.lanType());
    wifiLan->setLanIP(lan.lanIP());
    wifiLan->setLanMask(lan.lanMask());
    wifiLan->setLanGW(lan.lanGW());
    wifiLan->setLanDNS1(lan.lanDNS1());
    wifiLan->setLanDNS2(lan.lanDNS2());
    wifiLan->setProxy(lan.proxy());
    wifiLan->setProxyIP(lan.proxyIP());
    wifiLan->setProxyPort(lan.proxyPort());
    wifiLan->setProxyUser(lan.proxyUser());
    wifiLan->setProxyPassWord(lan.proxyPassWord());

    GprsConfig cell;
    cell.setEnable(true);
    cell.setCellPhone(at(Phone));
    cell.setApn(at(Apn));
    cell.setUser(at(CellUser));
    cell.setPassword(at(CellPassword));

    // Values the documents carry unescaped; with markup in them the module gets what was typed.
    bool addressingPlain = noMarkup(at(LanType)) && noMarkup(at(ProxyIp)) && noMarkup(at(ProxyPort)) &&
                           plainXmlText(at(ProxyUser)) && plainXmlText(at(ProxyPassword));
    // Proxy user and password need only be plain text, since they come back escaped and are
    // compared. The address fields count only when the type is exactly IPFIX.
    if (at(LanType) == QLatin1String("IPFIX"))
        for (Field f : {LanIp, LanMask, LanGateway, LanDns1, LanDns2})
            addressingPlain = addressingPlain && noMarkup(at(f));

    QMap<QString, QString> lanExpected;
    // Proxy credentials are expected only when the proxy number is exactly 1.
    if (lan.proxy() == 1) {
        lanExpected.insert(QStringLiteral("proxy_user"), at(ProxyUser));
        lanExpected.insert(QStringLiteral("proxy_senha"), at(ProxyPassword));
    }
    check(lan.packToXml(), lanExpected, addressingPlain);

    // The Wi-Fi document must hold everything the LAN one does, plus SSID and codigo, which are
    // compared as typed.
    QMap<QString, QString> wifiExpected = lanExpected;
    wifiExpected.insert(QStringLiteral("SSID"), at(Ssid));
    wifiExpected.insert(QStringLiteral("codigo"), at(WifiCode));
    check(wifi.packToXml(), wifiExpected,
          addressingPlain && plainXmlText(at(Ssid)) && plainXmlText(at(WifiCode)) && noMarkup(at(Privacy)));

    const QMap<QString, QString> cellExpected = {{QStringLiteral("APN"), at(Apn)},
                                                 {QStringLiteral("usuario"), at(CellUser)},
                                                 {QStringLiteral("senha"), at(CellPassword)}};
    // The phone is held to noMarkup; APN, user and password only to plainXmlText.
    check(cell.packToXml(), cellExpected,
          noMarkup(at(Phone)) && plainXmlText(at(Apn)) && plainXmlText(at(CellUser)) && plainXmlText(at(CellPassword)));
    return 0;
}
