#ifndef SIMPLECRYPT_H
#define SIMPLECRYPT_H

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Small symmetric cipher that hides settings values before they reach the settings store.
// The cipher text layout (version byte 0x03, flags byte, chained-XOR body) is read back by
// every later version of the program, so it must never change.
class SimpleCrypt
{
public:
    enum CompressionMode
    {
        CompressionAuto = 0,
        CompressionAlways = 1,
        CompressionNever = 2
    };
    enum IntegrityProtectionMode
    {
        ProtectionNone = 0,
        ProtectionChecksum = 1,
        ProtectionHash = 2
    };
    enum Error
    {
        ErrorNoError = 0,
        ErrorNoKeySet = 1,
        ErrorUnknownVersion = 2,
        ErrorIntegrityFailed = 3
    };

    SimpleCrypt();
    explicit SimpleCrypt(quint64 key);
    virtual ~SimpleCrypt() = default;
    SimpleCrypt(const SimpleCrypt&) = default;
    SimpleCrypt& operator=(const SimpleCrypt&) = default;

    void setKey(quint64 key);
    quint64 key() const { return m_key; }
    bool hasKey() const { return !m_keyParts.isEmpty(); }
    QByteArray keyBytes() const { return m_keyParts; }

    void setCompressionMode(CompressionMode mode) { m_compressionMode = mode; }
    void setIntegrityProtectionMode(IntegrityProtectionMode mode) { m_protectionMode = mode; }
    Error lastError() const { return m_lastError; }

    QString encryptToString(const QString& plaintext);
    QString encryptToString(const QByteArray& plaintext);
    QByteArray encryptToByteArray(const QString& plaintext);
    QByteArray encryptToByteArray(const QByteArray& plaintext);

    QString decryptToString(const QString& cyphertext);
    QString decryptToString(const QByteArray& cypher);
    QByteArray decryptToByteArray(const QString& cyphertext);
    QByteArray decryptToByteArray(const QByteArray& cypher);

protected:
    // The first body byte only varies the cipher text; deciphering discards it.
    virtual quint8 randomByte();

private:
    void splitKey();

    quint64 m_key = 0;
    QByteArray m_keyParts;
    CompressionMode m_compressionMode = CompressionAuto;
    IntegrityProtectionMode m_protectionMode = ProtectionChecksum;
    Error m_lastError = ErrorNoError;
};

#endif // SIMPLECRYPT_H
