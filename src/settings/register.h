#ifndef REGISTER_H
#define REGISTER_H

#include <QString>
#include <QtGlobal>

// The one access point to the module settings that survive a restart. Every operation opens
// the per-user store (organization "NB-ORBITAL", application "zev"), touches one value and
// closes it again: nothing is cached, so every reader sees the latest write.
class Register
{
public:
    // Shared with the network store; below 2^31 so it also reads back as a signed 32-bit value.
    static const quint64 kSettingsKey;

    static void saveSerialNumber(const QString& value);
    static QString readSerialNumber();
    static void saveActivationCode(const QString& value);
    static QString readActivationCode();
    static void saveCnpjCompany(const QString& value);
    static QString readCnpjCompany();
    static void saveCnpjSH(const QString& value);
    static QString readCnpjSH();
    static void saveCnpjSignature(const QString& value);
    static QString readCnpjSignature();
    static void saveCertType(const QString& value);
    static QString readCertType();
    static void saveUfFed(const QString& value);
    static QString readUfFed();
    static void saveManufactorer(const QString& value);
    static QString readManufactorer();
    static void saveDllPath(const QString& value);
    static QString readDllPath();
    static void saveLogDllPath(const QString& value);
    static QString readLogDllPath();
    static void saveActiveModule(const bool& value);
    static bool readActiveModule();
    static void saveLinkedModule(const bool& value);
    static bool readLinkedModule();
    static void saveIntegratorFlag(const bool& value);
    static bool readIntegratorFlag();

    static void encryptValue(const QString& value, QString& encrypted, int key);
    // The counterpart of encryptValue; false (and `plain` untouched) when `encrypted` is not a
    // cipher text of that key.
    static bool decryptValue(const QString& encrypted, QString& plain, int key);

    // What a debug line may show of a secret: whether there is one, never its text.
    static QString maskSecret(const QString& secret);

private:
    static void savePlain(const QString& key, const QString& value);
    static QString readPlain(const QString& key);
    static void saveBool(const QString& key, bool value);
    static bool readBool(const QString& key);
    static void saveEncrypted(const QString& key, const QString& value);
    static QString readEncrypted(const QString& key);
};

#endif // REGISTER_H
