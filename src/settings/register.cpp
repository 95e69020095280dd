/*
 * Stores the module's settings under one group in the per-user QSettings store named by Identity,
 * some values plain and others enciphered with SimpleCrypt. Every call opens a ModuleStore for its
 * own duration; a writing store syncs when destroyed and reports a failed write through
 * WriteNotices. Each enciphered write also records its key in KEY_CRYPT, and reads decipher with
 * that recorded key. The activation code goes through SecretStore with the cipher as its file
 * form, and SecretMask::remember receives it on both save and read.
 */
#include "settings/register.h"

#include "logdb/secretmask.h"
#include "logdb/writenotices.h"
#include "process/identity.h"
#include "settings/secretstore.h"
#include "settings/settingslog.h"
#include "settings/simplecrypt.h"

#include <QDebug>
#include <QDir>
#include <QRegularExpression>
#include <QSettings>
#include <QVariant>

const quint64 Register::kSettingsKey = Q_UINT64_C(0x2D4F71A3);

namespace {
const char* const kGroup = "GROUP_SETTINGS";
const char* const kKeyCrypt = "KEY_CRYPT";

// The module settings group of the per-user store, open for as long as the object lives. A store
// opened to write says so in the window when the write does not reach the file: otherwise a value
// shown as saved would be gone after a restart.
struct ModuleStore
{
    QSettings settings{QSettings::NativeFormat, QSettings::UserScope, Identity::organization(),
                       Identity::moduleStore()};
    // Set true by the writers, and by readActivationCode when its read changed the file.
    bool writing;
    // The group is opened here and closed in the destructor, so every key below is relative to
    // GROUP_SETTINGS.
    explicit ModuleStore(bool write = false) : writing(write) { settings.beginGroup(QLatin1String(kGroup)); }
    ~ModuleStore()
    {
        settings.endGroup();
        if (!writing)
            return;
        // sync forces the write now, so the status shows whether it reached the file before the
        // store goes away.
        settings.sync();
        if (settings.status() != QSettings::NoError)
            WriteNotices::report(QStringLiteral("As configurações do módulo não puderam ser gravadas em %1 (disco "
                                                "cheio ou sem permissão). O que foi alterado vale só até o programa "
                                                "ser fechado.")
                                     .arg(QDir::toNativeSeparators(settings.fileName())));
    }
};

void writeCipher(QSettings& settings, const QString& key, const QString& value)
{
    SimpleCrypt crypto(Register::kSettingsKey);
    crypto.setIntegrityProtectionMode(SimpleCrypt::ProtectionHash);
    settings.setValue(key, crypto.encryptToString(value));
    // The key is written with every enciphered value, so readCipher deciphers with the key the
    // file records rather than with the constant.
    settings.setValue(QLatin1String(kKeyCrypt), QVariant::fromValue<quint64>(Register::kSettingsKey));
}

QString readCipher(const QSettings& settings, const QString& key)
{
    const QString cypher = settings.value(key, QString()).toString();
    // A missing KEY_CRYPT reads as 0. A stored int of -2 becomes 0xFFFFFFFFFFFFFFFE once widened.
    const int storedKey = settings.value(QLatin1String(kKeyCrypt), 0).toInt();

    // The key is widened with its sign, as it always was, so old stores keep deciphering.
    SimpleCrypt crypto(static_cast<quint64>(static_cast<qint64>(storedKey)));
    return crypto.decryptToString(cypher);
}

const QString kActivationCode = QStringLiteral("ACTIVATION_COD");

QString cnpjDigits(QString text)
{
    static const QRegularExpression punctuation(QStringLiteral("[./-]"));
    // CNPJs come back as digits only, whatever punctuation was saved: "1.2/3-4" reads back as
    // "1234".
    return text.remove(punctuation);
}
} // namespace

// Each save opens and closes its own store, so it is synced and checked at once.
void Register::savePlain(const QString& key, const QString& value)
{
    ModuleStore store(true);
    store.settings.setValue(key, value);
}

QString Register::readPlain(const QString& key)
{
    ModuleStore store;
    return store.settings.value(key, QString()).toString();
}

void Register::saveBool(const QString& key, bool value)
{
    ModuleStore store(true);
    store.settings.setValue(key, value);
}

// Booleans missing from the store read as false, so a module never saved reads as neither active
// nor linked.
bool Register::readBool(const QString& key)
{
    ModuleStore store;
    return store.settings.value(key, false).toBool();
}

void Register::saveEncrypted(const QString& key, const QString& value)
{
    ModuleStore store(true);
    writeCipher(store.settings, key, value);
}

QString Register::readEncrypted(const QString& key)
{
    ModuleStore store;
    return readCipher(store.settings, key);
}

void Register::encryptValue(const QString& value, QString& encrypted, int key)
{
    SimpleCrypt crypto(static_cast<quint64>(static_cast<qint64>(key)));
    crypto.setIntegrityProtectionMode(SimpleCrypt::ProtectionHash);
    encrypted = crypto.encryptToString(value);
}

bool Register::decryptValue(const QString& encrypted, QString& plain, int key)
{
    SimpleCrypt crypto(static_cast<quint64>(static_cast<qint64>(key)));
    crypto.setIntegrityProtectionMode(SimpleCrypt::ProtectionHash);
    const QString decrypted = crypto.decryptToString(encrypted);
    // On a decipher error, plain is left as it was and false is returned.
    if (crypto.lastError() != SimpleCrypt::ErrorNoError)
        return false;
    plain = decrypted;
    return true;
}

QString Register::maskSecret(const QString& secret)
{
    // Any non-empty secret gives the same eight asterisks, so its length is not shown.
    return secret.isEmpty() ? QString() : QStringLiteral("********");
}

void Register::saveSerialNumber(const QString& value)
{
    savePlain(QStringLiteral("SERIAL_NUMBER"), value);
}

QString Register::readSerialNumber()
{
    return readPlain(QStringLiteral("SERIAL_NUMBER"));
}

void Register::saveActivationCode(const QString& value)
{
    // The value is remembered before it is stored.
    SecretMask::remember(value);
    ModuleStore store(true);
    // The lambda is the file form: it enciphers the code into this same open store, so the
    // ModuleStore's sync and status check cover it.
    SecretStore::save(store.settings, kActivationCode, value,
                      [&store, &value] { writeCipher(store.settings, kActivationCode, value); });
}

QString Register::readActivationCode()
{
    ModuleStore store;
    // Sampled before SecretStore::read, since that read may remove the key.
    const bool inFile = store.settings.contains(kActivationCode);
    const QString code = SecretStore::read(store.settings, kActivationCode,
                                           [&store] { return readCipher(store.settings, kActivationCode); });
    // A code moved into the keyring leaves the file, and that write is checked like any other.
    store.writing = inFile && !store.settings.contains(kActivationCode);
    SecretMask::remember(code);
    // Only the mask is logged, never the code.
    qCDebug(lcSettings) << "activation code read:" << maskSecret(code);
    return code;
}

void Register::saveCnpjCompany(const QString& value)
{
    saveEncrypted(QStringLiteral("CNPJ_COMPANY"), value);
}

QString Register::readCnpjCompany()
{
    return cnpjDigits(readEncrypted(QStringLiteral("CNPJ_COMPANY")));
}

void Register::saveCnpjSH(const QString& value)
{
    saveEncrypted(QStringLiteral("CNPJ_SH"), value);
}

QString Register::readCnpjSH()
{
    return cnpjDigits(readEncrypted(QStringLiteral("CNPJ_SH")));
}

void Register::saveCnpjSignature(const QString& value)
{
    saveEncrypted(QStringLiteral("CNPJ_SIGNATURE"), value);
}

QString Register::readCnpjSignature()
{
    // The signature is returned as stored; only the two CNPJs are stripped of punctuation.
    return readEncrypted(QStringLiteral("CNPJ_SIGNATURE"));
}

void Register::saveCertType(const QString& value)
{
    saveEncrypted(QStringLiteral("CERT_TYPE"), value);
}

QString Register::readCertType()
{
    return readEncrypted(QStringLiteral("CERT_TYPE"));
}

void Register::saveUfFed(const QString& value)
{
    saveEncrypted(QStringLiteral("UF_FED"), value);
}

QString Register::readUfFed()
{
    return readEncrypted(QStringLiteral("UF_FED"));
}

void Register::saveManufactorer(const QString& value)
{
    savePlain(QStringLiteral("MANUFACTORER"), value);
}

QString Register::readManufactorer()
{
    return readPlain(QStringLiteral("MANUFACTORER"));
}

void Register::saveDllPath(const QString& value)
{
    savePlain(QStringLiteral("DLL_PATH"), value);
}

QString Register::readDllPath()
{
    return readPlain(QStringLiteral("DLL_PATH"));
}

void Register::saveLogDllPath(const QString& value)
{
    savePlain(QStringLiteral("LOG_DLL_PATH"), value);
}

QString Register::readLogDllPath()
{
    return readPlain(QStringLiteral("LOG_DLL_PATH"));
}

void Register::saveActiveModule(const bool& value)
{
    saveBool(QStringLiteral("ACTIVE_MODULE"), value);
}

bool Register::readActiveModule()
{
    return readBool(QStringLiteral("ACTIVE_MODULE"));
}

void Register::saveLinkedModule(const bool& value)
{
    saveBool(QStringLiteral("LINKED_MODULE"), value);
}

bool Register::readLinkedModule()
{
    return readBool(QStringLiteral("LINKED_MODULE"));
}

void Register::saveIntegratorFlag(const bool& value)
{
    qCDebug(lcSettings) << (value ? "true" : "false");
    saveBool(QStringLiteral("INTEGRATOR"), value);
}

bool Register::readIntegratorFlag()
{
    const bool value = readBool(QStringLiteral("INTEGRATOR"));
    qCDebug(lcSettings) << (value ? "true" : "false");
    return value;
}
