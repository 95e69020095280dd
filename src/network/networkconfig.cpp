/*
 * Loads the three interface objects from the application's QSettings at construction, writes them
 * back on request, and joins their documents for the module. One network group holds the enable
 * flags, with a subgroup per interface. The cable and Wi-Fi subgroups use the same addressing keys
 * through readAddressing and saveAddressing. Passwords and the network code pass through
 * SecretStore, which falls back to enciphered values in the file, and each read or save registers
 * them with the log mask.
 */
#include "network/networkconfig.h"

#include "logdb/secretmask.h"
#include "logdb/writenotices.h"
#include "network/gprsconfig.h"
#include "network/lanconfig.h"
#include "network/networklog.h"
#include "network/wificonfig.h"
#include "settings/register.h"
#include "settings/secretstore.h"
#include "settings/simplecrypt.h"

#include <QDebug>
#include <QDir>
#include <QMap>
#include <QRegularExpression>
#include <QSettings>
#include <QStringList>
#include <QVariant>

namespace {
const QString kGroupNetwork = QStringLiteral("GROUP_NETWORK");
const QString kGroupLan = QStringLiteral("GROUP_NETWORK_LAN");
const QString kGroupWifi = QStringLiteral("GROUP_NETWORK_WIFI");
const QString kGroupGprs = QStringLiteral("GROUP_NETWORK_GPRS");
const QString kKeyCrypt = QStringLiteral("KEY_CRYPT");
const QString kNoAddress = QStringLiteral("0.0.0.0");

QString decipher(const QString& cypher, int key)
{
    // The int read from the settings is widened through qint64, so a negative value is
    // sign-extended into the 64-bit key rather than zero-filled.
    SimpleCrypt crypto(static_cast<quint64>(static_cast<qint64>(key)));
    return crypto.decryptToString(cypher);
}

QString encipher(const QString& value)
{
    QString cypher;
    // Enciphers with the fixed settings key, the same key that the save paths store under
    // KEY_CRYPT for the next read.
    Register::encryptValue(value, cypher, static_cast<int>(Register::kSettingsKey));
    return cypher;
}

// A secret of the settings' current group, from the keyring or the file; `moved` is set when it
// left the file for the keyring, so the file's change is checked.
QString readSecret(QSettings& settings, const QString& key, const std::function<QString()>& fromFile, bool& moved)
{
    // Taken before the read: a key present before and absent after counts as moved.
    const bool inFile = settings.contains(key);
    const QString value = SecretStore::read(settings, key, fromFile);
    // Accumulates across calls, so once any secret moves, the flag stays true for the rest of
    // readData.
    moved = moved || (inFile && !settings.contains(key));
    return value;
}

void saveSecret(QSettings& settings, const QString& key, const QString& value)
{
    // The fallback writes the value, enciphered, under the same key in the current group.
    SecretStore::save(settings, key, value, [&settings, &key, &value] { settings.setValue(key, encipher(value)); });
}

// Earlier versions kept the cellular password in clear and wrote no key in its group: such a value
// still reads as it is, and the next save enciphers it.
QString readCellularPassword(const QSettings& settings)
{
    // An absent password reads as "0".
    const QString stored = settings.value(QStringLiteral("GPRS_PASSWORD"), QStringLiteral("0")).toString();
    if (!settings.contains(kKeyCrypt))
        return stored;
    return decipher(stored, settings.value(kKeyCrypt, 0).toInt());
}
} // namespace

NetworkConfig::NetworkConfig(QObject* parent)
    : QObject(parent), m_lanConfig(new LanConfig(this)), m_wifiConfig(new WifiConfig(this)),
      m_gprsConfig(new GprsConfig(this))
{
    // Reading here means the three objects hold stored or default values before any caller sees
    // them.
    readData();
}

void NetworkConfig::setLanConfig(LanConfig* lanConfig)
{
    if (m_lanConfig == lanConfig)
        return;
    // Only the pointer is replaced. readData, saveData and packToXml act on whichever object is
    // set here.
    m_lanConfig = lanConfig;
    emit lanConfigChanged(m_lanConfig);
}

void NetworkConfig::setWifiConfig(WifiConfig* wifiConfig)
{
    if (m_wifiConfig == wifiConfig)
        return;
    m_wifiConfig = wifiConfig;
    emit wifiConfigChanged(m_wifiConfig);
}

void NetworkConfig::setGprsConfig(GprsConfig* gprsConfig)
{
    if (m_gprsConfig == gprsConfig)
        return;
    m_gprsConfig = gprsConfig;
    emit gprsConfigChanged(m_gprsConfig);
}

void NetworkConfig::readAddressing(QSettings& settings, LanConfig* lan, bool& moved)
{
    lan->setLanType(settings.value(QStringLiteral("LAN_TYPE"), QStringLiteral("0")).toString());
    lan->setLanIP(settings.value(QStringLiteral("LAN_IP"), kNoAddress).toString());
    lan->setLanMask(settings.value(QStringLiteral("MASK"), kNoAddress).toString());
    lan->setLanGW(settings.value(QStringLiteral("GATEWAY"), kNoAddress).toString());
    lan->setLanDNS1(settings.value(QStringLiteral("DNS1"), kNoAddress).toString());
    lan->setLanDNS2(settings.value(QStringLiteral("DNS2"), kNoAddress).toString());
    lan->setProxy(settings.value(QStringLiteral("PROXY_TYPE"), 0).toInt());
    lan->setProxyIP(settings.value(QStringLiteral("PROXY_IP"), kNoAddress).toString());
    lan->setProxyPort(settings.value(QStringLiteral("PROXY_PORT"), QStringLiteral("00000")).toString());
    lan->setProxyUser(settings.value(QStringLiteral("PROXY_USER"), QString()).toString());
    const QString passwordKey = QStringLiteral("PROXY_PASSWORD");
    lan->setProxyPassWord(readSecret(
        settings, passwordKey,
        [&settings, &passwordKey] {
            // Used when the password is still in the file: deciphered with that group's KEY_CRYPT,
            // or with 0 when the group has none.
            return decipher(settings.value(passwordKey, QString()).toString(), settings.value(kKeyCrypt, 0).toInt());
        },
        moved));
}

void NetworkConfig::saveAddressing(QSettings& settings, const LanConfig* lan)
{
    settings.setValue(QStringLiteral("LAN_TYPE"), lan->lanType());
    settings.setValue(QStringLiteral("LAN_IP"), lan->lanIP());
    settings.setValue(QStringLiteral("MASK"), lan->lanMask());
    settings.setValue(QStringLiteral("GATEWAY"), lan->lanGW());
    settings.setValue(QStringLiteral("DNS1"), lan->lanDNS1());
    settings.setValue(QStringLiteral("DNS2"), lan->lanDNS2());
    settings.setValue(QStringLiteral("PROXY_TYPE"), lan->proxy());
    settings.setValue(QStringLiteral("PROXY_IP"), lan->proxyIP());
    settings.setValue(QStringLiteral("PROXY_PORT"), lan->proxyPort());
    settings.setValue(QStringLiteral("PROXY_USER"), lan->proxyUser());
    saveSecret(settings, QStringLiteral("PROXY_PASSWORD"), lan->proxyPassWord());
    // Written with every save, so the next read deciphers values left in the file with the key
    // they were enciphered with.
    settings.setValue(kKeyCrypt, QVariant::fromValue<quint64>(Register::kSettingsKey));
}

void NetworkConfig::readData()
{
    qCDebug(lcNetwork) << "void NetworkConfig::readData()";
    QSettings settings;
    // One flag for all four secrets, so the file is synced and checked at most once, at the end.
    bool moved = false;
    // The enable flags sit in the outer group and each interface's subgroup nests inside it; each
    // endGroup below closes exactly one level.
    settings.beginGroup(kGroupNetwork);
    m_lanConfig->setEnable(settings.value(QStringLiteral("LAN_ENABLE"), false).toBool());
    m_wifiConfig->setEnable(settings.value(QStringLiteral("WIFI_ENABLE"), false).toBool());
    m_gprsConfig->setEnable(settings.value(QStringLiteral("GPRS_ENABLE"), false).toBool());

    settings.beginGroup(kGroupLan);
    // The default priorities 1, 2 and 3 give cable, Wi-Fi and cellular separate slots in packToXml
    // when nothing was stored.
    m_lanConfig->setPriority(settings.value(QStringLiteral("PRIORITY"), 1).toInt());
    readAddressing(settings, m_lanConfig, moved);
    settings.endGroup();

    settings.beginGroup(kGroupWifi);
    m_wifiConfig->setPriority(settings.value(QStringLiteral("PRIORITY"), 2).toInt());
    // Wi-Fi addressing is read into the Wi-Fi object's LanConfig with the same keys as the
    // cable's.
    readAddressing(settings, m_wifiConfig->lanConfig(), moved);
    m_wifiConfig->setSsid(settings.value(QStringLiteral("SSID"), QStringLiteral("00")).toString());
    m_wifiConfig->setPrivacy(settings.value(QStringLiteral("PRIVACY"), QStringLiteral("0")).toString());
    // The network code is kept under this key in the Wi-Fi group; saveData writes the same key
    // there.
    const QString codeKey = QStringLiteral("GPRS_CODE");
    m_wifiConfig->setCode(readSecret(
        settings, codeKey,
        [&settings, &codeKey] {
            return decipher(settings.value(codeKey, QStringLiteral("0")).toString(),
                            settings.value(kKeyCrypt, 0).toInt());
        },
        moved));
    settings.endGroup();

    settings.beginGroup(kGroupGprs);
    m_gprsConfig->setPriority(settings.value(QStringLiteral("PRIORITY"), 3).toInt());
    m_gprsConfig->setApn(settings.value(QStringLiteral("APN"), QStringLiteral(".com")).toString());
    m_gprsConfig->setCellPhone(settings.value(QStringLiteral("CELLPHONE"), QStringLiteral("0")).toString());
    m_gprsConfig->setUser(settings.value(QStringLiteral("GPRS_USER"), QStringLiteral("0")).toString());
    m_gprsConfig->setPassword(readSecret(
        settings, QStringLiteral("GPRS_PASSWORD"), [&settings] { return readCellularPassword(settings); }, moved));
    settings.endGroup();
    // Closes the outer network group opened first.
    settings.endGroup();
    // During a read, only a secret leaving the file changes it, so only then is the write checked.
    if (moved)
        reportFailedWrite(settings);
    // Registered after reading, so loaded values are masked from the start.
    rememberSecrets();
}

void NetworkConfig::rememberSecrets() const
{
    SecretMask::remember(m_lanConfig->proxyPassWord());
    // Guarded: without a Wi-Fi address object, its proxy password is simply not registered.
    if (m_wifiConfig->lanConfig())
        SecretMask::remember(m_wifiConfig->lanConfig()->proxyPassWord());
    SecretMask::remember(m_wifiConfig->code());
    SecretMask::remember(m_gprsConfig->password());
}

void NetworkConfig::saveData()
{
    // Registered before writing, so the current values are masked whatever the write's outcome.
    rememberSecrets();
    QSettings settings;
    settings.beginGroup(kGroupNetwork);
    settings.setValue(QStringLiteral("LAN_ENABLE"), m_lanConfig->enable());
    settings.setValue(QStringLiteral("WIFI_ENABLE"), m_wifiConfig->enable());
    settings.setValue(QStringLiteral("GPRS_ENABLE"), m_gprsConfig->enable());

    settings.beginGroup(kGroupLan);
    settings.setValue(QStringLiteral("PRIORITY"), m_lanConfig->priority());
    saveAddressing(settings, m_lanConfig);
    settings.endGroup();

    settings.beginGroup(kGroupWifi);
    settings.setValue(QStringLiteral("PRIORITY"), m_wifiConfig->priority());
    saveAddressing(settings, m_wifiConfig->lanConfig());
    settings.setValue(QStringLiteral("SSID"), m_wifiConfig->ssid());
    settings.setValue(QStringLiteral("PRIVACY"), m_wifiConfig->privacy());
    saveSecret(settings, QStringLiteral("GPRS_CODE"), m_wifiConfig->code());
    settings.endGroup();

    settings.beginGroup(kGroupGprs);
    settings.setValue(QStringLiteral("PRIORITY"), m_gprsConfig->priority());
    settings.setValue(QStringLiteral("APN"), m_gprsConfig->apn());
    settings.setValue(QStringLiteral("CELLPHONE"), m_gprsConfig->cellPhone());
    settings.setValue(QStringLiteral("GPRS_USER"), m_gprsConfig->user());
    saveSecret(settings, QStringLiteral("GPRS_PASSWORD"), m_gprsConfig->password());
    // This is the cellular group's own key. The cable and Wi-Fi groups get theirs from
    // saveAddressing.
    settings.setValue(kKeyCrypt, QVariant::fromValue<quint64>(Register::kSettingsKey));
    settings.endGroup();
    settings.endGroup();
    // Every save is checked, since each one writes the file.
    reportFailedWrite(settings);
}

void NetworkConfig::reportFailedWrite(QSettings& settings)
{
    // sync writes now, so status reflects this save and not a later one.
    settings.sync();
    // On failure the message names the file in the platform's separators. The in-memory values
    // stay as they were set.
    if (settings.status() != QSettings::NoError)
        WriteNotices::report(QStringLiteral("A configuração de rede não pôde ser gravada em %1 (disco cheio ou sem "
                                            "permissão). O que foi alterado vale só até o programa ser fechado.")
                                 .arg(QDir::toNativeSeparators(settings.fileName())));
}

QString NetworkConfig::packToXml() const
{
    // Equal priorities: the later insertion wins, so Wi-Fi beats the cable and cellular beats both.
    QMap<QString, QString> documents;
    // Keys are priority text, so only priorities 1, 2 and 3 are picked out below. For example,
    // cable 1, Wi-Fi 1 and cellular 2 fill slot 1 with Wi-Fi, slot 2 with cellular, and leave slot
    // 3 empty.
    documents.insert(QString::number(m_lanConfig->priority()), m_lanConfig->packToXml());
    documents.insert(QString::number(m_wifiConfig->priority()), m_wifiConfig->packToXml());
    documents.insert(QString::number(m_gprsConfig->priority()), m_gprsConfig->packToXml());

    // What goes to the module is recorded; the passwords in it must be known to be masked.
    rememberSecrets();
    QMap<QString, QString> masked;
    for (auto it = documents.cbegin(); it != documents.cend(); ++it)
        masked.insert(it.key(), maskSecrets(it.value()));
    // Only the masked copy is logged; the returned text keeps the real values.
    qCDebug(lcNetwork) << masked;

    // There are always three slots and two separators. With only the cable enabled at priority 1,
    // the result is the cable's document followed by "||".
    return documents.value(QStringLiteral("1")) + QLatin1Char('|') + documents.value(QStringLiteral("2")) +
           QLatin1Char('|') + documents.value(QStringLiteral("3"));
}

QString NetworkConfig::maskSecrets(const QString& xml)
{
    // The backreference makes the closing tag match the opening one. [^<]* stops at the first '<',
    // so a value escaped with toHtmlEscaped is replaced whole: <senha>abc</senha> becomes
    // <senha>********</senha>, while <usuario> is left as it is.
    static const QRegularExpression secret(QStringLiteral("<(proxy_senha|codigo|senha)>[^<]*</\\1>"));
    QString masked = xml;
    // Copied first, because replace works in place and xml is const.
    return masked.replace(secret, QStringLiteral("<\\1>********</\\1>"));
}
