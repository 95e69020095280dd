/*
 * Checks the Register settings store against an INI file inside an isolated profile. Each case
 * saves through Register's static save and read pairs, then reads back through Register or
 * inspects the raw file through stored(), which skips deciphering. init() deletes the file before
 * every case, so each case starts from an absent store. Some cases edit the file directly,
 * removing KEY_CRYPT or writing it by hand, to show that enciphered reads depend on the key stored
 * in the file. The last case moves QSettings onto a small disk to exercise a failing write, then
 * restores the profile path.
 */
#include "logdb/writenotices.h"
#include "settings/register.h"
#include "settings/simplecrypt.h"
#include "smalldisk.h"
#include "messagecollector.h"
#include "profile.h"

#include <QFile>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <QtTest>

#include <functional>

namespace {
using Save = std::function<void(const QString&)>;
using Read = std::function<QString()>;

// Couples one text setting's save and read functions so that one data-driven case can run over
// every text setting; each row also gives the INI key and whether the value should be enciphered.
struct TextPair
{
    Save save;
    Read read;
};

} // namespace

// Registers TextPair with the meta-type system, which QTest::addColumn and QFETCH need in order to
// carry it as a column type.
Q_DECLARE_METATYPE(TextPair)

class TestRegister : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void freshStoreDefaults();
    void cnpjReadsAsDigits_data();
    void cnpjReadsAsDigits();
    void cnpjCipherTextVariesBetweenSaves();
    void textValuesRoundTrip_data();
    void textValuesRoundTrip();
    void missingKeyCryptEmptiesOnlyEncipheredValues();
    void booleans_data();
    void booleans();
    void emptyUfStoresEmptyCipherText();
    void storeWrittenByEarlierRunStillReads();
    void encryptValueWidensKeyWithSign();
    void activationCodeNeverLoggedInClear();
    void failedWriteIsSaidInTheWindow();

private:
    QString storeFile() const;
    QVariant stored(const QString& key) const;

    // Temporary profile whose config folder holds the store; initTestCase checks that it is valid
    // and isolates it before any case runs.
    OrvoTest::Profile m_profile;
};

void TestRegister::initTestCase()
{
    // A profile that could not be set up stops the whole run here, before isolate points the
    // settings paths into it.
    QVERIFY(m_profile.isValid());
    m_profile.isolate();
}

void TestRegister::init()
{
    // Deleting the store before each case gives every case an absent file, so KEY_CRYPT and
    // earlier values never carry over from one case into the next.
    QFile::remove(storeFile());
}

QString TestRegister::storeFile() const
{
    // The same file Register writes; the cases read and edit it directly to see what is really
    // stored.
    return m_profile.configPath(QStringLiteral("NB-ORBITAL/zev.conf"));
}

QVariant TestRegister::stored(const QString& key) const
{
    // A separate QSettings on the same INI file returns the raw stored text, still enciphered
    // where Register enciphers; Register keeps every value under GROUP_SETTINGS, so the key is
    // prefixed here.
    QSettings settings(storeFile(), QSettings::IniFormat);
    return settings.value(QStringLiteral("GROUP_SETTINGS/") + key);
}

// On an absent file every text read gives an empty string and every flag gives false, and none of
// these reads creates the file.
void TestRegister::freshStoreDefaults()
{
    QCOMPARE(Register::readSerialNumber(), QString());
    QCOMPARE(Register::readActivationCode(), QString());
    QCOMPARE(Register::readCnpjCompany(), QString());
    QCOMPARE(Register::readCnpjSH(), QString());
    QCOMPARE(Register::readCnpjSignature(), QString());
    QCOMPARE(Register::readCertType(), QString());
    QCOMPARE(Register::readUfFed(), QString());
    QCOMPARE(Register::readManufactorer(), QString());
    QCOMPARE(Register::readDllPath(), QString());
    QCOMPARE(Register::readLogDllPath(), QString());
    QCOMPARE(Register::readActiveModule(), false);
    QCOMPARE(Register::readLinkedModule(), false);
    QCOMPARE(Register::readIntegratorFlag(), false);
    QVERIFY(!QFile::exists(storeFile()));
}

void TestRegister::cnpjReadsAsDigits_data()
{
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("read");
    // Worked case: the dots, slash and dash are dropped, so 12.345.678/0001-95 reads back as the
    // fourteen digits 12345678000195.
    QTest::newRow("punctuated") << QStringLiteral("12.345.678/0001-95") << QStringLiteral("12345678000195");
    QTest::newRow("digits only") << QStringLiteral("12345678000195") << QStringLiteral("12345678000195");
    // A value with spaces and a comma comes back exactly as saved, so the read does more than keep
    // only the digits.
    QTest::newRow("other characters stay") << QStringLiteral("12 345,678") << QStringLiteral("12 345,678");
    QTest::newRow("empty") << QString() << QString();
}

// The company CNPJ and the SH CNPJ follow the same read rule; each row saves the same text into
// both and expects the same result from both.
void TestRegister::cnpjReadsAsDigits()
{
    QFETCH(QString, saved);
    QFETCH(QString, read);
    Register::saveCnpjCompany(saved);
    Register::saveCnpjSH(saved);
    QCOMPARE(Register::readCnpjCompany(), read);
    QCOMPARE(Register::readCnpjSH(), read);
    // The signature is not a CNPJ: it keeps what was typed.
    Register::saveCnpjSignature(saved);
    QCOMPARE(Register::readCnpjSignature(), saved);
}

void TestRegister::cnpjCipherTextVariesBetweenSaves()
{
    const QString cnpj = QStringLiteral("12.345.678/0001-95");
    QSet<QString> texts;
    for (int i = 0; i < 4; ++i) {
        Register::saveCnpjCompany(cnpj);
        const QString text = stored(QStringLiteral("CNPJ_COMPANY")).toString();
        // The digits 345 appear in clear in the CNPJ, so finding them would mean the value was
        // stored unenciphered.
        QVERIFY(!text.contains(QStringLiteral("345")));
        // Decoding and then re-encoding must give back the same text, so what is stored is
        // canonical Base64.
        QCOMPARE(QString::fromLatin1(QByteArray::fromBase64(text.toLatin1()).toBase64()), text);
        texts.insert(text);
        QThread::msleep(3); // each cipher re-seeds from the clock's milliseconds
    }
    // With four saves of one value, a cipher that gave the same text every time would leave
    // exactly one entry in the set.
    QVERIFY2(texts.size() > 1, "the random byte should vary the stored text");
    // Whichever cipher text was written last still reads back as the digits-only CNPJ.
    QCOMPARE(Register::readCnpjCompany(), QStringLiteral("12345678000195"));
}

void TestRegister::textValuesRoundTrip_data()
{
    QTest::addColumn<TextPair>("pair");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("enciphered");

    QTest::newRow("serial") << TextPair{Register::saveSerialNumber, Register::readSerialNumber}
                            << QStringLiteral("SERIAL_NUMBER") << false;
    QTest::newRow("maker") << TextPair{Register::saveManufactorer, Register::readManufactorer}
                           << QStringLiteral("MANUFACTORER") << false;
    QTest::newRow("dll") << TextPair{Register::saveDllPath, Register::readDllPath} << QStringLiteral("DLL_PATH")
                         << false;
    QTest::newRow("log dll") << TextPair{Register::saveLogDllPath, Register::readLogDllPath}
                             << QStringLiteral("LOG_DLL_PATH") << false;
    QTest::newRow("activation") << TextPair{Register::saveActivationCode, Register::readActivationCode}
                                << QStringLiteral("ACTIVATION_COD") << true;
    QTest::newRow("signature") << TextPair{Register::saveCnpjSignature, Register::readCnpjSignature}
                               << QStringLiteral("CNPJ_SIGNATURE") << true;
    QTest::newRow("cert type") << TextPair{Register::saveCertType, Register::readCertType}
                               << QStringLiteral("CERT_TYPE") << true;
    QTest::newRow("uf") << TextPair{Register::saveUfFed, Register::readUfFed} << QStringLiteral("UF_FED") << true;
}

void TestRegister::textValuesRoundTrip()
{
    QFETCH(TextPair, pair);
    QFETCH(QString, key);
    QFETCH(bool, enciphered);

    // The value mixes a non-ASCII letter with semicolon, equals sign, comma, quotes and slashes,
    // which have meaning in INI syntax, so every row also checks that they survive storage
    // unchanged.
    const QString value = QStringLiteral("35 - SP - SÃO PAULO; a=b, \"c\" /x/y.dll");
    pair.save(value);
    QCOMPARE(pair.read(), value);
    // For a plain setting the raw stored text equals the value; for an enciphered one it must
    // differ.
    QCOMPARE(stored(key).toString() == value, !enciphered);
    // Because the file starts absent, KEY_CRYPT appears only when the row's save enciphered
    // something, and the number stored in it is Register::kSettingsKey.
    QCOMPARE(stored(QStringLiteral("KEY_CRYPT")).isValid(), enciphered);
    if (enciphered)
        QCOMPARE(stored(QStringLiteral("KEY_CRYPT")).toULongLong(), Register::kSettingsKey);
}

void TestRegister::missingKeyCryptEmptiesOnlyEncipheredValues()
{
    Register::saveSerialNumber(QStringLiteral("900004019"));
    Register::saveDllPath(QStringLiteral("/opt/sat/libsat.so"));
    Register::saveCnpjCompany(QStringLiteral("11111111000191"));
    Register::saveUfFed(QStringLiteral("23 - CE - CEARÁ"));
    Register::saveActivationCode(QStringLiteral("12345678"));
    {
        // This QSettings is destroyed at the end of the block, which writes the removal to disk
        // before Register reads again.
        QSettings settings(storeFile(), QSettings::IniFormat);
        settings.remove(QStringLiteral("GROUP_SETTINGS/KEY_CRYPT"));
    }
    // Without KEY_CRYPT every enciphered value reads as empty, while the plain serial number and
    // DLL path still read.
    QCOMPARE(Register::readCnpjCompany(), QString());
    QCOMPARE(Register::readUfFed(), QString());
    QCOMPARE(Register::readActivationCode(), QString());
    QCOMPARE(Register::readSerialNumber(), QStringLiteral("900004019"));
    QCOMPARE(Register::readDllPath(), QStringLiteral("/opt/sat/libsat.so"));

    // Any enciphered save writes KEY_CRYPT again, after which the CNPJ saved earlier deciphers
    // once more, showing it was enciphered with that same key.
    Register::saveCertType(QStringLiteral("1 - AC-SAT"));
    QCOMPARE(stored(QStringLiteral("KEY_CRYPT")).toULongLong(), Register::kSettingsKey);
    QCOMPARE(Register::readCnpjCompany(), QStringLiteral("11111111000191"));
    QCOMPARE(Register::readCertType(), QStringLiteral("1 - AC-SAT"));
}

void TestRegister::booleans_data()
{
    QTest::addColumn<int>("which");
    QTest::newRow("active") << 0;
    QTest::newRow("linked") << 1;
    QTest::newRow("integrator") << 2;
}

void TestRegister::booleans()
{
    QFETCH(int, which);
    // Three parallel lists indexed by which: entry 0 is the active module, 1 the linked module and
    // 2 the integrator flag, matching the data rows.
    const QList<std::function<void(const bool&)>> saves{Register::saveActiveModule, Register::saveLinkedModule,
                                                        Register::saveIntegratorFlag};
    const QList<std::function<bool()>> reads{Register::readActiveModule, Register::readLinkedModule,
                                             Register::readIntegratorFlag};
    const QStringList keys{QStringLiteral("ACTIVE_MODULE"), QStringLiteral("LINKED_MODULE"),
                           QStringLiteral("INTEGRATOR")};

    QCOMPARE(reads[which](), false);
    saves[which](true);
    QCOMPARE(reads[which](), true);
    // Flags are stored as the text true or false.
    QCOMPARE(stored(keys[which]).toString(), QStringLiteral("true"));
    // Setting one flag must leave the other two at their fresh value of false.
    for (int other = 0; other < 3; ++other) {
        if (other != which)
            QCOMPARE(reads[other](), false);
    }
    saves[which](false);
    QCOMPARE(reads[which](), false);
    QCOMPARE(stored(keys[which]).toString(), QStringLiteral("false"));
}

void TestRegister::emptyUfStoresEmptyCipherText()
{
    Register::saveUfFed(QString());
    const QString text = stored(QStringLiteral("UF_FED")).toString();
    // Even an empty UF is written as 32 characters of cipher text rather than as an empty entry,
    // and it still reads back empty.
    QCOMPARE(text.size(), 32);
    QCOMPARE(Register::readUfFed(), QString());
}

void TestRegister::storeWrittenByEarlierRunStillReads()
{
    // Written by hand from the cipher layout with the key the file itself names (12345), so the
    // reads must take the key from KEY_CRYPT and not from the program's constant.
    QDir().mkpath(m_profile.configPath(QStringLiteral("NB-ORBITAL")));
    // Opening a QFile for writing does not create missing folders, so the folder is made first;
    // the file is then written raw, without QSettings.
    QFile file(storeFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[GROUP_SETTINGS]\n"
               "KEY_CRYPT=12345\n"
               "CNPJ_COMPANY=AwQo32R4mgjjt4xvIVRxthoIYr3YkhgpGzU/Ow4gFiEZNj8/Dz4TKh8=\n"
               "UF_FED=AwQbN/jK0v8zKeTcamyOLYqk3vddZxwvGjouPm09HTAQQ7kKRWU1dCFtGw==\n"
               "ACTIVATION_COD=AwQKzQ6yry+hpe/1Kk3UsX2+y1zyxoe2hLe6v4m+hr8=\n"
               "SERIAL_NUMBER=900004019\n"
               "ACTIVE_MODULE=true\n");
    file.close();

    // Each enciphered entry must decipher with the 12345 from KEY_CRYPT, and the plain serial
    // number and flag read as written.
    QCOMPARE(Register::readCnpjCompany(), QStringLiteral("12345678000195"));
    QCOMPARE(Register::readUfFed(), QStringLiteral("35 - SP - SÃO PAULO"));
    QCOMPARE(Register::readActivationCode(), QStringLiteral("123456789"));
    QCOMPARE(Register::readSerialNumber(), QStringLiteral("900004019"));
    QCOMPARE(Register::readActiveModule(), true);
}

void TestRegister::encryptValueWidensKeyWithSign()
{
    QString out;
    // A key of -2 passed as int widens with its sign to 0xFFFFFFFFFFFFFFFE, so a reader built with
    // that 64-bit key recovers the text.
    Register::encryptValue(QStringLiteral("s3nh@"), out, -2);
    SimpleCrypt reader(Q_UINT64_C(0xFFFFFFFFFFFFFFFE));
    QCOMPARE(reader.decryptToString(out), QStringLiteral("s3nh@"));
    QCOMPARE(QByteArray::fromBase64(out.toLatin1()).at(1), char(0x04));

    Register::encryptValue(QStringLiteral("s3nh@"), out, static_cast<int>(Register::kSettingsKey));
    QCOMPARE(SimpleCrypt(Register::kSettingsKey).decryptToString(out), QStringLiteral("s3nh@"));
    // kSettingsKey is below 2^31, so the static_cast to int in the save above keeps its value and
    // no sign widening changes the key.
    QVERIFY(Register::kSettingsKey < (Q_UINT64_C(1) << 31));
}

void TestRegister::activationCodeNeverLoggedInClear()
{
    const QString code = QStringLiteral("Cod1g0-Secreto");
    Register::saveActivationCode(code);
    QStringList messages;
    QString read;
    {
        // The collector exists only inside this block, so it gathers the messages emitted while
        // the code is read.
        OrvoTest::MessageCollector collector;
        read = Register::readActivationCode();
        messages = collector.messages();
    }
    QCOMPARE(read, code);
    // The read must log something, so the check below scans real messages rather than passing on
    // an empty list.
    QVERIFY(!messages.isEmpty());
    for (const QString& message : qAsConst(messages))
        QVERIFY2(!message.contains(QStringLiteral("Secreto")), qPrintable(message));
}

// A disk that fills up: the save that does not reach the file is said in the window, and what was
// stored before is still there after a restart.
void TestRegister::failedWriteIsSaidInTheWindow()
{
    SmallDisk disk(64);
    // When no small disk can be mounted, the case is skipped with the reason the helper gives.
    if (!disk.mounted())
        QSKIP(qPrintable(disk.why()));
    // Points native-format user settings at the small disk so that Register's file lands there;
    // the profile path is restored at the end of the case.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, disk.path());
    Register::saveActivationCode(QStringLiteral("codigo-antigo"));
    // The first save fits on the disk, so no write notice is raised.
    QVERIFY(WriteNotices::instance()->text().isEmpty());
    const QString file = disk.filePath(QStringLiteral("NB-ORBITAL/zev.conf"));
    // Reads the file's raw bytes, or nothing if it cannot be opened, so the content before and
    // after the failed save can be compared.
    const auto contents = [&file] {
        QFile store(file);
        return store.open(QIODevice::ReadOnly) ? store.readAll() : QByteArray();
    };
    const QByteArray before = contents();
    QVERIFY(!before.isEmpty());
    // With the disk full, the next save cannot reach the file.
    disk.fill();
    Register::saveActivationCode(QStringLiteral("codigo-novo"));
    QCoreApplication::processEvents();
    const QString notice = WriteNotices::instance()->text();
    // The notice must carry the Portuguese failure phrase and name the disk's path, so the window
    // says where the write failed.
    QVERIFY2(notice.contains(QStringLiteral("não puderam ser gravadas")) && notice.contains(disk.path()),
             qPrintable(notice));
    // The file a restart reads is the one written before.
    QCOMPARE(contents(), before);
    // Dismissing clears the notice, leaving WriteNotices empty for the cases that follow.
    WriteNotices::instance()->dismiss();
    QVERIFY(WriteNotices::instance()->text().isEmpty());
    // Restores the profile's config path so that later cases write their store in the profile
    // again.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_profile.configPath());
}

QTEST_GUILESS_MAIN(TestRegister)
#include "tst_register.moc"
