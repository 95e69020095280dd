/*
 * Encrypts and decrypts values with a 64-bit key split into eight bytes. Encryption may compress
 * the data, then puts CRC-16 or SHA-1 integrity bytes and one random byte before the payload. Each
 * body byte is then XORed with a key byte and the previous cipher byte, and a plain version byte
 * and flags byte go in front. Decryption undoes the chain, drops the random byte, checks integrity
 * and only then decompresses, after bounding the claimed size. String overloads pass through UTF-8
 * and Base64, and failures return an empty array.
 */
#include "settings/simplecrypt.h"

#include "settings/settingslog.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>

#include <random>

namespace {
// Decryption rejects any first byte other than this one with ErrorUnknownVersion.
const char kVersion = 0x03;
// These bits go into the plain flags byte. Decryption tests the checksum bit before the hash bit,
// so if both were set only the checksum would be checked.
const char kFlagCompressed = 0x01;
const char kFlagChecksum = 0x02;
const char kFlagHash = 0x04;
// This is the length of a SHA-1 digest in bytes.
const int kHashSize = 20;
// zlib's deflate never makes data smaller by more than about 1 032 to 1.
const qint64 kMostExpansion = 1032;

// Qt's decompression reserves the plain size that the first four bytes claim before it reads a
// byte of the rest: a damaged claim would cost gigabytes for a value of a few bytes. The claim is
// checked against what the rest could hold, and data that does not decompress is damage, not an
// empty value.
bool uncompress(const QByteArray& body, QByteArray* plain)
{
    // A body shorter than four bytes cannot even hold the size prefix.
    if (body.size() < 4)
        return false;
    // The claimed size is read big-endian: the bytes 00 00 01 00 claim 256. It is built in 64 bits
    // so the following multiplication cannot overflow.
    const qint64 claimed = (qint64(quint8(body.at(0))) << 24) | (quint8(body.at(1)) << 16) | (quint8(body.at(2)) << 8) |
                           quint8(body.at(3));
    // For example, a 14-byte body has 10 compressed bytes, so the limit is 10 * 1032 + 64 = 10384.
    // A claim of 4 000 000 is refused before any memory is reserved.
    if (claimed > (body.size() - 4) * kMostExpansion + 64)
        return false;
    *plain = qUncompress(body);
    // qUncompress yields an empty array when it fails, so an empty result counts as success only
    // when the claimed size was zero.
    return !plain->isEmpty() || claimed == 0;
}

// One generator per thread, as the random byte source was per thread in every earlier version.
std::minstd_rand& threadGenerator()
{
    // thread_local gives each thread its own generator state, so threads never share or lock it.
    thread_local std::minstd_rand generator;
    return generator;
}

void seedThreadGenerator()
{
    // Only the low 16 bits of the millisecond clock become the seed. Every construction reseeds
    // the generator of the calling thread.
    const quint64 now = static_cast<quint64>(QDateTime::currentMSecsSinceEpoch());
    threadGenerator().seed(static_cast<std::minstd_rand::result_type>(now & 0xFFFF));
}

quint16 crc16(const QByteArray& data)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    // Qt 6 takes the array itself and Qt 5 takes a pointer and a length. Both branches return the
    // same 16-bit checksum.
    return qChecksum(data);
#else
    return qChecksum(data.constData(), static_cast<uint>(data.size()));
#endif
}
} // namespace

SimpleCrypt::SimpleCrypt()
{
    // The key bytes stay empty, so every encrypt or decrypt call fails with ErrorNoKeySet until
    // setKey is called.
    seedThreadGenerator();
}

SimpleCrypt::SimpleCrypt(quint64 key) : m_key(key)
{
    seedThreadGenerator();
    // Splitting must follow the member initialiser so that m_key already holds the key.
    splitKey();
}

void SimpleCrypt::setKey(quint64 key)
{
    m_key = key;
    splitKey();
}

void SimpleCrypt::splitKey()
{
    // Clearing before resizing zero-fills all eight slots whatever they held before.
    m_keyParts.clear();
    m_keyParts.resize(8);
    // Byte i is bits 8i to 8i+7, least significant first: key 0x0102030405060708 splits into 08 07
    // 06 05 04 03 02 01.
    for (int i = 0; i < 8; ++i)
        m_keyParts[i] = static_cast<char>((m_key >> (8 * i)) & 0xFF);
}

quint8 SimpleCrypt::randomByte()
{
    // Only the low eight bits of the next generator output are kept.
    return static_cast<quint8>(threadGenerator()() & 0xFF);
}

QString SimpleCrypt::encryptToString(const QString& plaintext)
{
    return encryptToString(plaintext.toUtf8());
}

QString SimpleCrypt::encryptToString(const QByteArray& plaintext)
{
    // Base64 output is plain ASCII, so reading it as Latin-1 loses nothing.
    return QString::fromLatin1(encryptToByteArray(plaintext).toBase64());
}

QByteArray SimpleCrypt::encryptToByteArray(const QString& plaintext)
{
    return encryptToByteArray(plaintext.toUtf8());
}

QByteArray SimpleCrypt::encryptToByteArray(const QByteArray& plaintext)
{
    if (m_keyParts.isEmpty()) {
        qCWarning(lcSettings) << "No key set.";
        m_lastError = ErrorNoKeySet;
        return QByteArray();
    }

    QByteArray payload = plaintext;
    char flags = 0;
    // Always keeps the compressed form even when it is larger. Auto keeps it only when strictly
    // smaller, and Never leaves the data as it is. The flag bit records which form was stored, so
    // decryption knows whether to decompress.
    if (m_compressionMode == CompressionAlways) {
        payload = qCompress(plaintext, 9);
        flags |= kFlagCompressed;
    } else if (m_compressionMode == CompressionAuto) {
        const QByteArray compressed = qCompress(plaintext, 9);
        if (compressed.size() < plaintext.size()) {
            payload = compressed;
            flags |= kFlagCompressed;
        }
    }

    QByteArray integrity;
    // Integrity bytes are computed over the payload after compression. The CRC is stored high byte
    // first, the order decryption reads it back in.
    if (m_protectionMode == ProtectionChecksum) {
        flags |= kFlagChecksum;
        const quint16 sum = crc16(payload);
        integrity.append(static_cast<char>(sum >> 8));
        integrity.append(static_cast<char>(sum & 0xFF));
    } else if (m_protectionMode == ProtectionHash) {
        flags |= kFlagHash;
        integrity = QCryptographicHash::hash(payload, QCryptographicHash::Sha1);
    }

    QByteArray body;
    body.reserve(1 + integrity.size() + payload.size());
    // The body layout is: random byte, then the integrity bytes, then the payload.
    body.append(static_cast<char>(randomByte()));
    body.append(integrity);
    body.append(payload);

    // The chain is c[i] = p[i] ^ key[i % 8] ^ c[i-1], with c[-1] = 0. Because the random byte
    // comes first, the same plaintext gives a different cipher text after a different random byte.
    char previous = 0;
    for (int pos = 0; pos < body.size(); ++pos) {
        body[pos] = static_cast<char>(body.at(pos) ^ m_keyParts.at(pos % 8) ^ previous);
        previous = body.at(pos);
    }

    QByteArray result;
    result.reserve(2 + body.size());
    // Version and flags stay unciphered so decryption can read them before it deciphers anything.
    result.append(kVersion);
    result.append(flags);
    result.append(body);
    m_lastError = ErrorNoError;
    return result;
}

namespace {
// Every byte counts: the array overload of fromUtf8 would stop at the first NUL.
QString wholeText(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes.constData(), bytes.size());
}
} // namespace

QString SimpleCrypt::decryptToString(const QString& cyphertext)
{
    // An empty string here means either an empty value or a failure; lastError tells the two apart
    // for the key, version and integrity checks.
    return wholeText(decryptToByteArray(cyphertext));
}

QString SimpleCrypt::decryptToString(const QByteArray& cypher)
{
    return wholeText(decryptToByteArray(cypher));
}

QByteArray SimpleCrypt::decryptToByteArray(const QString& cyphertext)
{
    // This is the inverse of encryptToString: Base64 text to bytes, then decryption.
    return decryptToByteArray(QByteArray::fromBase64(cyphertext.toLatin1()));
}

QByteArray SimpleCrypt::decryptToByteArray(const QByteArray& cypher)
{
    if (m_keyParts.isEmpty()) {
        qCWarning(lcSettings) << "No key set.";
        m_lastError = ErrorNoKeySet;
        return QByteArray();
    }
    // At least the version, the flags and the random byte must be present. A shorter input returns
    // empty and leaves lastError as it was.
    if (cypher.size() < 3)
        return QByteArray();
    if (cypher.at(0) != kVersion) {
        m_lastError = ErrorUnknownVersion;
        qCWarning(lcSettings) << "Invalid version or not a cyphertext.";
        return QByteArray();
    }

    const char flags = cypher.at(1);
    QByteArray body = cypher.mid(2);
    char previous = 0;
    // `previous` must hold the cipher byte read before it is overwritten, because encryption
    // chained on cipher bytes, not plain ones.
    for (int pos = 0; pos < body.size(); ++pos) {
        const char current = body.at(pos);
        body[pos] = static_cast<char>(current ^ previous ^ m_keyParts.at(pos % 8));
        previous = current;
    }
    // This drops the random byte, which carries no data.
    body.remove(0, 1);

    if (flags & kFlagChecksum) {
        if (body.size() < 2) {
            m_lastError = ErrorIntegrityFailed;
            return QByteArray();
        }
        // The CRC is read high byte first, matching how it was written.
        const quint16 stored =
            static_cast<quint16>((static_cast<quint8>(body.at(0)) << 8) | static_cast<quint8>(body.at(1)));
        body.remove(0, 2);
        // The CRC covers only the remaining payload, as it did when it was computed.
        if (stored != crc16(body)) {
            m_lastError = ErrorIntegrityFailed;
            return QByteArray();
        }
    } else if (flags & kFlagHash) {
        if (body.size() < kHashSize) {
            m_lastError = ErrorIntegrityFailed;
            return QByteArray();
        }
        const QByteArray stored = body.left(kHashSize);
        body.remove(0, kHashSize);
        if (stored != QCryptographicHash::hash(body, QCryptographicHash::Sha1)) {
            m_lastError = ErrorIntegrityFailed;
            return QByteArray();
        }
    }

    // Decompression comes last because encryption compressed before adding integrity bytes, so the
    // checked bytes are the compressed ones.
    if (flags & kFlagCompressed) {
        QByteArray plain;
        if (!uncompress(body, &plain)) {
            m_lastError = ErrorIntegrityFailed;
            qCWarning(lcSettings) << "A stored value does not decompress.";
            return QByteArray();
        }
        body = plain;
    }

    m_lastError = ErrorNoError;
    return body;
}
