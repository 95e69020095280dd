/*
 * Checks SimpleCrypt's cipher format and its error reporting. FixedByteCrypt overrides randomByte
 * so that encryption becomes repeatable, which lets knownVector compare exact bytes. Other cases
 * use the plain class and check round trips, integrity failures and error codes. The checks treat
 * byte 0 as the version, 0x03, and byte 1 as the flags, with bit 0 set when the body is
 * compressed. A reader decrypts any text written with the same key, whatever modes the reader
 * itself is set to.
 */
#include "settings/simplecrypt.h"

#include <QtTest>

namespace {
// Pins the otherwise random first body byte so a cipher text can be compared byte for byte.
class FixedByteCrypt : public SimpleCrypt
{
public:
    FixedByteCrypt(quint64 key, quint8 byte) : SimpleCrypt(key), m_byte(byte) {}

protected:
    // Each call returns the fixed byte, so two encryptions of the same input produce identical
    // bytes.
    quint8 randomByte() override { return m_byte; }

private:
    quint8 m_byte;
};

// Key whose bytes, least significant first, run 01 02 .. 08, as keyBytesLeastSignificantFirst
// shows for the byte order.
const quint64 kKey = Q_UINT64_C(0x0807060504030201);
} // namespace

// Registering the enums lets them serve as data-driven columns and be read with QFETCH.
Q_DECLARE_METATYPE(SimpleCrypt::IntegrityProtectionMode)
Q_DECLARE_METATYPE(SimpleCrypt::CompressionMode)
Q_DECLARE_METATYPE(SimpleCrypt::Error)

class TestSimpleCrypt : public QObject
{
    Q_OBJECT

private slots:
    void knownVector_data();
    void knownVector();
    void roundTrip_data();
    void roundTrip();
    void emptyTextInHashMode();
    void randomByteVariesCipherText();
    void wrongKeyFailsIntegrity_data();
    void wrongKeyFailsIntegrity();
    void damagedCipherText_data();
    void damagedCipherText();
    void shortInputLeavesErrorUnchanged();
    void wrongVersion();
    void noKeySet();
    void keyBytesLeastSignificantFirst_data();
    void keyBytesLeastSignificantFirst();
};

void TestSimpleCrypt::knownVector_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<SimpleCrypt::IntegrityProtectionMode>("protection");
    QTest::addColumn<SimpleCrypt::CompressionMode>("compression");
    QTest::addColumn<QByteArray>("expected");

    // Key bytes 01 02 .. 08, random byte 0x5A. For "AB" with a checksum the body is
    // 5A | CRC-16/X.25("AB") big-endian | 41 42; byte 0 = 5A^01^00 = 5B, each next byte is
    // plain ^ key[pos % 8] ^ the byte just written.
    QTest::newRow("checksum, not compressed") << QByteArray("AB") << SimpleCrypt::ProtectionChecksum
                                              << SimpleCrypt::CompressionAuto << QByteArray::fromHex("03025b6884c186");
    QTest::newRow("hash, not compressed")
        << QByteArray("AB") << SimpleCrypt::ProtectionHash << SimpleCrypt::CompressionAuto
        << QByteArray::fromHex("03045b5f85c45579dcbede6279be59748211ac06d8f7afe8ad");
    QTest::newRow("no protection") << QByteArray("AB") << SimpleCrypt::ProtectionNone << SimpleCrypt::CompressionNever
                                   << QByteArray::fromHex("03005b1859");
    QTest::newRow("checksum, always compressed")
        << QByteArray("AB") << SimpleCrypt::ProtectionChecksum << SimpleCrypt::CompressionAlways
        << QByteArray::fromHex("03035b4e0a0e0b0d0878a3d2a5a3a6a06169ec");
    QTest::newRow("checksum, compressed because shorter")
        << QByteArray(40, '0') << SimpleCrypt::ProtectionChecksum << SimpleCrypt::CompressionAuto
        << QByteArray::fromHex("03035b06e7e3e6e0cfbf64556642494f48d93035b7");
    QTest::newRow("hash, empty text") << QByteArray() << SimpleCrypt::ProtectionHash << SimpleCrypt::CompressionAuto
                                      << QByteArray::fromHex("03045b83b91ef5adc1828ebee853b92a4d5dcc61bab9b5");
}

void TestSimpleCrypt::knownVector()
{
    QFETCH(QByteArray, plain);
    QFETCH(SimpleCrypt::IntegrityProtectionMode, protection);
    QFETCH(SimpleCrypt::CompressionMode, compression);
    QFETCH(QByteArray, expected);

    FixedByteCrypt crypto(kKey, 0x5A);
    crypto.setIntegrityProtectionMode(protection);
    crypto.setCompressionMode(compression);
    // The vector is compared as hex, so a mismatch prints readable bytes.
    QCOMPARE(crypto.encryptToByteArray(plain).toHex(), expected.toHex());
    QCOMPARE(crypto.lastError(), SimpleCrypt::ErrorNoError);
    // encryptToString yields the same bytes in Base64.
    QCOMPARE(crypto.encryptToString(plain), QString::fromLatin1(expected.toBase64()));

    // Deciphering needs neither the modes nor the random byte: only the flags byte counts.
    SimpleCrypt reader(kKey);
    reader.setIntegrityProtectionMode(SimpleCrypt::ProtectionNone);
    reader.setCompressionMode(SimpleCrypt::CompressionNever);
    QCOMPARE(reader.decryptToByteArray(expected), plain);
    QCOMPARE(reader.lastError(), SimpleCrypt::ErrorNoError);
    // decryptToByteArray also accepts the Base64 text form of the same cipher.
    QCOMPARE(reader.decryptToByteArray(QString::fromLatin1(expected.toBase64())), plain);
}

void TestSimpleCrypt::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("cnpj") << QStringLiteral("12.345.678/0001-95");
    QTest::newRow("accents") << QStringLiteral("35 - SP - SÃO PAULO");
    QTest::newRow("long repetitive") << QString(500, QLatin1Char('x'));
    QTest::newRow("one character") << QStringLiteral("|");
    QTest::newRow("NUL inside") << QString::fromUtf8("senha\0depois do NUL", sizeof("senha\0depois do NUL") - 1);
}

void TestSimpleCrypt::roundTrip()
{
    QFETCH(QString, text);
    const QList<SimpleCrypt::IntegrityProtectionMode> protections{
        SimpleCrypt::ProtectionNone, SimpleCrypt::ProtectionChecksum, SimpleCrypt::ProtectionHash};
    const QList<SimpleCrypt::CompressionMode> compressions{SimpleCrypt::CompressionAuto, SimpleCrypt::CompressionAlways,
                                                           SimpleCrypt::CompressionNever};
    for (auto protection : protections) {
        for (auto compression : compressions) {
            // A fresh writer and reader for each of the nine mode pairs keeps one pass's lastError
            // out of the next.
            SimpleCrypt crypto(Q_UINT64_C(0x2D4F71A3));
            crypto.setIntegrityProtectionMode(protection);
            crypto.setCompressionMode(compression);
            const QString cypher = crypto.encryptToString(text);
            const QByteArray raw = QByteArray::fromBase64(cypher.toLatin1());
            // Bit 0 of the flags byte, which follows the version byte, records whether the body
            // was compressed.
            const bool compressed = raw.at(1) & 0x01;
            // Always compresses every row. Auto compresses the 500-character row but none of the
            // others, which are all under 20 characters.
            QCOMPARE(compressed, compression == SimpleCrypt::CompressionAlways ||
                                     (compression == SimpleCrypt::CompressionAuto && text.size() > 100));

            SimpleCrypt reader(Q_UINT64_C(0x2D4F71A3));
            // The reader keeps its default modes and still decrypts every combination from the
            // flags alone.
            QCOMPARE(reader.decryptToString(cypher), text);
            QCOMPARE(reader.lastError(), SimpleCrypt::ErrorNoError);
        }
    }
}

void TestSimpleCrypt::emptyTextInHashMode()
{
    SimpleCrypt crypto(kKey);
    crypto.setIntegrityProtectionMode(SimpleCrypt::ProtectionHash);
    const QByteArray raw = crypto.encryptToByteArray(QString());
    // Even empty text gives 23 raw bytes, because the hash is still attached.
    QCOMPARE(raw.size(), 23);
    QCOMPARE(raw.at(0), char(0x03));
    QCOMPARE(raw.at(1), char(0x04));

    const QString text = crypto.encryptToString(QString());
    // Base64 of 23 bytes takes ceil(23/3)*4 = 32 characters.
    QCOMPARE(text.size(), 32);
    QCOMPARE(crypto.decryptToString(text), QString());
    QCOMPARE(crypto.lastError(), SimpleCrypt::ErrorNoError);
}

void TestSimpleCrypt::randomByteVariesCipherText()
{
    FixedByteCrypt first(kKey, 0x01);
    FixedByteCrypt second(kKey, 0x02);
    first.setIntegrityProtectionMode(SimpleCrypt::ProtectionHash);
    second.setIntegrityProtectionMode(SimpleCrypt::ProtectionHash);
    const QString a = first.encryptToString(QStringLiteral("12345678000195"));
    const QString b = second.encryptToString(QStringLiteral("12345678000195"));
    // Only the random byte differs between the two writers, yet the Base64 texts differ, while any
    // reader with the key recovers both.
    QVERIFY(a != b);
    SimpleCrypt reader(kKey);
    QCOMPARE(reader.decryptToString(a), QStringLiteral("12345678000195"));
    QCOMPARE(reader.decryptToString(b), QStringLiteral("12345678000195"));
}

void TestSimpleCrypt::wrongKeyFailsIntegrity_data()
{
    QTest::addColumn<SimpleCrypt::IntegrityProtectionMode>("protection");
    QTest::addColumn<quint64>("readKey");
    // This key differs from kKey only in its lowest byte.
    QTest::newRow("hash, other key") << SimpleCrypt::ProtectionHash << Q_UINT64_C(0x0807060504030200);
    QTest::newRow("hash, key 0") << SimpleCrypt::ProtectionHash << Q_UINT64_C(0);
    // This key differs from kKey only in its highest byte.
    QTest::newRow("checksum, other key") << SimpleCrypt::ProtectionChecksum << Q_UINT64_C(0x1807060504030201);
    QTest::newRow("checksum, key 0") << SimpleCrypt::ProtectionChecksum << Q_UINT64_C(0);
}

void TestSimpleCrypt::wrongKeyFailsIntegrity()
{
    QFETCH(SimpleCrypt::IntegrityProtectionMode, protection);
    QFETCH(quint64, readKey);

    FixedByteCrypt writer(kKey, 0x5A);
    writer.setIntegrityProtectionMode(protection);
    const QByteArray cypher = writer.encryptToByteArray(QStringLiteral("0123456789 SEGREDO"));

    SimpleCrypt reader(readKey);
    // hasKey must hold for every row, so the error reported comes from the integrity check, not
    // from a missing key.
    QVERIFY(reader.hasKey());
    QCOMPARE(reader.decryptToByteArray(cypher), QByteArray());
    QCOMPARE(reader.lastError(), SimpleCrypt::ErrorIntegrityFailed);
}

void TestSimpleCrypt::damagedCipherText_data()
{
    QTest::addColumn<QByteArray>("cypher");
    QTest::addColumn<SimpleCrypt::Error>("error");

    // The hash vector from knownVector, used as the undamaged base for the two rows below.
    const QByteArray hashed = QByteArray::fromHex("03045b5f85c45579dcbede6279be59748211ac06d8f7afe8ad");
    QByteArray flipped = hashed;
    // Flips bit 4 of byte 10, inside the enciphered body.
    flipped[10] = static_cast<char>(flipped.at(10) ^ 0x10);
    QTest::newRow("hash, one bit flipped") << flipped << SimpleCrypt::ErrorIntegrityFailed;
    QTest::newRow("hash, digest cut short") << hashed.left(12) << SimpleCrypt::ErrorIntegrityFailed;
    // Only two body bytes, fewer than the random byte plus the two-byte checksum.
    QTest::newRow("checksum flag, body too short")
        << QByteArray::fromHex("03025b68") << SimpleCrypt::ErrorIntegrityFailed;
    // The checksum vector with its last byte changed by one bit, so the deciphered payload no
    // longer matches its CRC.
    QTest::newRow("checksum, payload changed")
        << QByteArray::fromHex("03025b6884c187") << SimpleCrypt::ErrorIntegrityFailed;

    // Without a check of its own, a compressed value is the only guard of its size and contents.
    FixedByteCrypt writer(kKey, 0x5A);
    writer.setIntegrityProtectionMode(SimpleCrypt::ProtectionNone);
    writer.setCompressionMode(SimpleCrypt::CompressionAlways);
    const QByteArray compressed = writer.encryptToByteArray(QByteArray(200, 'x'));
    QByteArray claimsGigabytes = compressed;
    // The first byte of the claimed size, after the version, the flags and the random byte.
    claimsGigabytes[3] = static_cast<char>(claimsGigabytes.at(3) ^ 0x7f);
    QTest::newRow("compressed, size claim damaged") << claimsGigabytes << SimpleCrypt::ErrorIntegrityFailed;
    QTest::newRow("compressed, cut short")
        << compressed.left(compressed.size() - 4) << SimpleCrypt::ErrorIntegrityFailed;
}

void TestSimpleCrypt::damagedCipherText()
{
    QFETCH(QByteArray, cypher);
    QFETCH(SimpleCrypt::Error, error);
    SimpleCrypt reader(kKey);
    QCOMPARE(reader.decryptToByteArray(cypher), QByteArray());
    QCOMPARE(reader.lastError(), error);
}

void TestSimpleCrypt::shortInputLeavesErrorUnchanged()
{
    SimpleCrypt reader(kKey);
    // A single byte is too short to be examined: the result is empty and lastError keeps its
    // earlier value, here ErrorNoError.
    QCOMPARE(reader.decryptToByteArray(QByteArray("\x03")), QByteArray());
    QCOMPARE(reader.lastError(), SimpleCrypt::ErrorNoError);

    // Declaring the expected warning keeps it from failing the test.
    QTest::ignoreMessage(QtWarningMsg, "Invalid version or not a cyphertext.");
    reader.decryptToByteArray(QByteArray::fromHex("02045b5f85"));
    QCOMPARE(reader.lastError(), SimpleCrypt::ErrorUnknownVersion);

    // Two bytes is also too short, so the ErrorUnknownVersion left by the call above remains.
    QCOMPARE(reader.decryptToByteArray(QByteArray::fromHex("0304")), QByteArray());
    QCOMPARE(reader.lastError(), SimpleCrypt::ErrorUnknownVersion);
    // Text that is not Base64 at all decodes to nothing and is treated like any short input.
    QCOMPARE(reader.decryptToString(QStringLiteral("#### ****")), QString());
    QCOMPARE(reader.lastError(), SimpleCrypt::ErrorUnknownVersion);
}

void TestSimpleCrypt::wrongVersion()
{
    SimpleCrypt reader(kKey);
    QTest::ignoreMessage(QtWarningMsg, "Invalid version or not a cyphertext.");
    // The checksum vector with only its version byte changed is rejected, with a warning and
    // ErrorUnknownVersion.
    QCOMPARE(reader.decryptToByteArray(QByteArray::fromHex("02025b6884c186")), QByteArray());
    QCOMPARE(reader.lastError(), SimpleCrypt::ErrorUnknownVersion);
}

void TestSimpleCrypt::noKeySet()
{
    SimpleCrypt crypto;
    QVERIFY(!crypto.hasKey());
    QTest::ignoreMessage(QtWarningMsg, "No key set.");
    // With no key, both directions refuse: each warns, returns an empty array and sets
    // ErrorNoKeySet.
    QCOMPARE(crypto.encryptToByteArray(QByteArray("x")), QByteArray());
    QCOMPARE(crypto.lastError(), SimpleCrypt::ErrorNoKeySet);

    QTest::ignoreMessage(QtWarningMsg, "No key set.");
    QCOMPARE(crypto.decryptToByteArray(QByteArray::fromHex("03025b6884c186")), QByteArray());
    QCOMPARE(crypto.lastError(), SimpleCrypt::ErrorNoKeySet);

    // Setting the key afterwards is enough to decrypt the very vector that was refused.
    crypto.setKey(kKey);
    QCOMPARE(crypto.decryptToByteArray(QByteArray::fromHex("03025b6884c186")), QByteArray("AB"));
    QCOMPARE(crypto.lastError(), SimpleCrypt::ErrorNoError);
}

void TestSimpleCrypt::keyBytesLeastSignificantFirst_data()
{
    QTest::addColumn<quint64>("key");
    QTest::addColumn<QByteArray>("bytes");
    // 0x102 gives bytes 02 01 followed by six zero bytes: least significant byte first.
    QTest::newRow("0x102") << Q_UINT64_C(0x102) << QByteArray::fromHex("0201000000000000");
    QTest::newRow("0") << Q_UINT64_C(0) << QByteArray(8, '\0');
    QTest::newRow("all 64 bits") << Q_UINT64_C(0xF1E2D3C4B5A69788) << QByteArray::fromHex("8897a6b5c4d3e2f1");
}

void TestSimpleCrypt::keyBytesLeastSignificantFirst()
{
    QFETCH(quint64, key);
    QFETCH(QByteArray, bytes);
    // The constructor and setKey must store the key in the same byte order.
    QCOMPARE(SimpleCrypt(key).keyBytes().toHex(), bytes.toHex());
    SimpleCrypt later;
    later.setKey(key);
    QCOMPARE(later.keyBytes().toHex(), bytes.toHex());
}

// No application object is needed, since SimpleCrypt uses no event loop or application path.
QTEST_APPLESS_MAIN(TestSimpleCrypt)
#include "tst_simplecrypt.moc"
