/*
 * Checks the Settings object against a real settings store and the SQLite ModuleTable. Each case
 * builds Settings objects and drives their setters, save, loadFromDb and lookup methods, then
 * reads the results back through Register and through a second SQLite connection named
 * tst_settings. initTestCase isolates the profile and starts Log and ModulesTable once, so the
 * database file exists before the test opens it. init deletes the config file and every
 * ModuleTable row before each case. Each count or direct read calls flush first, so queued rows
 * reach the file. The last case reaches the same object from QML to check what it exposes there.
 */
#include "logdb/dbmanager.h"
#include "logdb/log.h"
#include "logdb/modulestable.h"
#include "process/identity.h"
#include "settings/register.h"
#include "settings/settings.h"
#include "messagecollector.h"
#include "profile.h"
#include "signalspies.h"

#include <QFile>
#include <QJsonObject>
#include <QMetaMethod>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <memory>
#include <vector>

namespace {
// Serial that fill uses for the stored module row; read-back values are compared against it.
const QString kSerial = QStringLiteral("900004019-19");
// Entry 19 of ufListName, as freshInstallation checks; its code, the part before the first " - ",
// is 35.
const QString kSp = QStringLiteral("35 - SP - SÃO PAULO");
// Entry whose code part is 23; saveUF("23") in the data table and in the QML case both resolve to
// it.
const QString kCe = QStringLiteral("23 - CE - CEARÁ");
} // namespace

// Log and ModulesTable are process-wide: set up once on a temporary data folder. Each case
// starts with an empty settings store and an empty module table.
class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void freshInstallation();
    void ufNameDerivesCode_data();
    void ufNameDerivesCode();
    void certificateTypeDerivesCode();
    void setActiveWritesAndEmitsOnce();
    void saveUF_data();
    void saveUF();
    void saveStoresRegistryAndModuleRow();
    void saveWithEmptySerialStoresNoRow();
    void loadFromDbUnknownOrEmptySerialChangesNothing();
    void codeStoredInClearByAnOlderRowStillLoads();
    void hostileSerialIsLookedUpLiterally_data();
    void hostileSerialIsLookedUpLiterally();
    void currentModuleIsNewestAfterRingWraps();
    void activationCodeNeverLoggedInClear();
    void pagesReachTheSettings();

private:
    // Sets every editable field to fixed values that later checks compare against; only the serial
    // varies.
    void fill(Settings& settings, const QString& serial);
    // Number of ModuleTable rows after a flush, or -1 when the query fails, so a failure never
    // equals an expected count.
    int moduleRows();
    // Query bound to the tst_settings connection opened in initTestCase, used for raw inserts,
    // deletes and reads.
    QSqlQuery writer();

    // Temporary profile folder; initTestCase checks that the database path lies inside it.
    OrvoTest::Profile m_profile;
    QString m_databasePath;
};

void TestSettings::initTestCase()
{
    QVERIFY(m_profile.isValid());
    // Isolation and identity come before Log and ModulesTable start, so that the database path
    // checked below falls inside the profile folder.
    m_profile.isolate();
    Identity::apply();

    Log::start();
    ModulesTable::start();

    // A DbManager is built only to learn the database file's path; the test then opens that file
    // on its own named connection, which writer reuses.
    DbManager probe(QStringLiteral("zev_db.db"));
    m_databasePath = probe.databasePath();
    QVERIFY(m_databasePath.startsWith(m_profile.path()));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tst_settings"));
    db.setDatabaseName(m_databasePath);
    QVERIFY(db.open());
}

void TestSettings::init()
{
    // Removing the config file gives each case an empty settings store, so no value leaks from the
    // previous case.
    QFile::remove(m_profile.configPath(QStringLiteral("NB-ORBITAL/zev.conf")));
    // Flushing first means rows still queued by the previous case land before the DELETE and are
    // removed with the rest.
    ModulesTable::instance()->flush();
    QVERIFY(writer().exec(QStringLiteral("DELETE FROM ModuleTable")));
}

void TestSettings::cleanupTestCase()
{
    QSqlDatabase::database(QStringLiteral("tst_settings")).close();
    ModulesTable::instance()->shutdown();
    Log::instance()->shutdown();
}

QSqlQuery TestSettings::writer()
{
    return QSqlQuery(QSqlDatabase::database(QStringLiteral("tst_settings")));
}

int TestSettings::moduleRows()
{
    ModulesTable::instance()->flush();
    QSqlQuery query = writer();
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM ModuleTable")) || !query.next())
        return -1;
    return query.value(0).toInt();
}

void TestSettings::fill(Settings& settings, const QString& serial)
{
    settings.setSerialNumber(serial);
    settings.setManufactorer(QStringLiteral("NB-ORBITAL"));
    settings.setActivateCode(QStringLiteral("Ativa-12345678"));
    settings.setCnpj(QStringLiteral("61.099.008/0001-41"));
    settings.setCnpjSH(QStringLiteral("16716114000172"));
    settings.setCertificateType(QStringLiteral("1 - AC-SAT"));
    settings.setUfName(kSp);
    settings.setCnpjSignature(QStringLiteral("assinatura-AC"));
    settings.setLogDllPath(QStringLiteral("/var/log/sat"));
    settings.setDllPath(QStringLiteral("/opt/sat/libsat.so"));
    settings.setIntegrator(true);
}

void TestSettings::freshInstallation()
{
    Settings settings;
    // Every string property of a new Settings is empty when no store exists; the property name
    // serves as the failure message.
    for (const char* name : {"cnpj", "cnpjSH", "activateCode", "ufName", "ufCode", "certificateType", "certTypeCode",
                             "cnpjSignature", "serialNumber", "logDllPath", "dllPath", "manufactorer"})
        QVERIFY2(settings.property(name).toString().isEmpty(), name);
    QCOMPARE(settings.integrator(), false);
    QCOMPARE(settings.active(), false);
    QCOMPARE(settings.linked(), false);
    QCOMPARE(settings.serialNumberList(), QStringList());
    // ufListName holds 27 entries in code order: RO (11) first, SP at index 19, DF (53) last.
    QCOMPARE(settings.ufListName().size(), 27);
    QCOMPARE(settings.ufListName().first(), QStringLiteral("11 - RO - RONDÔNIA"));
    QCOMPARE(settings.ufListName().at(19), kSp);
    QCOMPARE(settings.ufListName().last(), QStringLiteral("53 - DF - DISTRITO FEDERAL"));
    QCOMPARE(settings.certTypeList(), (QStringList{QStringLiteral("1 - AC-SAT"), QStringLiteral("2 - ICP-Brasil")}));
    QCOMPARE(settings.currentPathApplication(), QCoreApplication::applicationDirPath());
    // build() must read as a three-letter month, a day padded with a space, a four-digit year,
    // then hh:mm:ss.
    QVERIFY(QRegularExpression(QStringLiteral("^[A-Z][a-z]{2} [ 0-9]\\d \\d{4} \\d\\d:\\d\\d:\\d\\d$"))
                .match(settings.build())
                .hasMatch());
    QCOMPARE(QLocale().language(), QLocale::Portuguese);
}

void TestSettings::ufNameDerivesCode_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");
    QTest::newRow("SP") << kSp << QStringLiteral("35");
    QTest::newRow("CE") << kCe << QStringLiteral("23");
    // Without " - " in the name, the whole name becomes the code.
    QTest::newRow("no separator") << QStringLiteral("Bahia") << QStringLiteral("Bahia");
    QTest::newRow("empty") << QString() << QString();
}

void TestSettings::ufNameDerivesCode()
{
    QFETCH(QString, name);
    QFETCH(QString, code);
    Settings settings;
    // A preset code shows that setUfName replaces it rather than leaving it in place.
    settings.setUfCode(QStringLiteral("before"));
    QSignalSpy nameSpy(&settings, &Settings::ufNameChanged);
    QSignalSpy codeSpy(&settings, &Settings::ufCodeChanged);
    // Two equal calls: ufNameChanged fires both times, yet ufCodeChanged never fires even though
    // the code changes from "before".
    settings.setUfName(name);
    settings.setUfName(name);
    QCOMPARE(settings.ufName(), name);
    QCOMPARE(settings.ufCode(), code);
    QCOMPARE(nameSpy.count(), 2);
    QCOMPARE(nameSpy.at(1).at(0).toString(), name);
    QCOMPARE(codeSpy.count(), 0);
}

void TestSettings::certificateTypeDerivesCode()
{
    Settings settings;
    QSignalSpy typeSpy(&settings, &Settings::certificateTypeChanged);
    QSignalSpy codeSpy(&settings, &Settings::certTypeCodeChanged);
    // certTypeCode is the part before " - ", so "2 - ICP-Brasil" gives "2". certificateTypeChanged
    // fires on all three calls, the repeat included, while certTypeCodeChanged stays silent.
    settings.setCertificateType(QStringLiteral("2 - ICP-Brasil"));
    QCOMPARE(settings.certTypeCode(), QStringLiteral("2"));
    settings.setCertificateType(QStringLiteral("1 - AC-SAT"));
    settings.setCertificateType(QStringLiteral("1 - AC-SAT"));
    QCOMPARE(settings.certTypeCode(), QStringLiteral("1"));
    QCOMPARE(typeSpy.count(), 3);
    QCOMPARE(codeSpy.count(), 0);
}

void TestSettings::setActiveWritesAndEmitsOnce()
{
    Settings settings;
    QSignalSpy activeSpy(&settings, &Settings::activeChanged);
    QSignalSpy linkedSpy(&settings, &Settings::linkedChanged);
    // setActive writes straight through to the store, so Register sees the value without a save.
    settings.setActive(true);
    QVERIFY(Register::readActiveModule());
    // Changed behind the object's back: a second equal set must not write again.
    Register::saveActiveModule(false);
    settings.setActive(true);
    QCOMPARE(Register::readActiveModule(), false);
    QCOMPARE(activeSpy.count(), 1);
    QCOMPARE(activeSpy.at(0).at(0).toBool(), true);

    // setLinked emits once for two equal calls and writes each real change to the store.
    settings.setLinked(true);
    settings.setLinked(true);
    QCOMPARE(linkedSpy.count(), 1);
    QVERIFY(Register::readLinkedModule());
    settings.setLinked(false);
    QCOMPARE(Register::readLinkedModule(), false);
}

void TestSettings::saveUF_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("entry");
    QTest::newRow("code 23") << QStringLiteral("23") << kCe;
    QTest::newRow("code 35") << QStringLiteral("35") << kSp;
    // A two-letter abbreviation matches as well as a numeric code does.
    QTest::newRow("abbreviation SP is São Paulo") << QStringLiteral("SP") << kSp;
    QTest::newRow("abbreviation ES") << QStringLiteral("ES") << QStringLiteral("32 - ES - ESPIRITO SANTO");
    QTest::newRow("part of a name") << QStringLiteral("PAULO") << kSp;
    // The first entry in list order that contains the text wins: "RIO" gives RN (24), which comes
    // before RJ (33) and RS (43).
    QTest::newRow("first entry containing") << QStringLiteral("RIO") << QStringLiteral("24 - RN - RIO GRANDE DO NORTE");
    // Matching is case-sensitive, so lower-case "sp" finds nothing and an empty entry is stored.
    QTest::newRow("case-sensitive") << QStringLiteral("sp") << QString();
    QTest::newRow("unknown") << QStringLiteral("XX") << QString();
    // Every entry contains an empty text, yet an empty entry is expected, not the first list
    // entry.
    QTest::newRow("empty") << QString() << QString();
}

void TestSettings::saveUF()
{
    QFETCH(QString, text);
    QFETCH(QString, entry);
    Settings settings;
    // Presetting DF makes it visible when an unmatched text overwrites the stored entry with an
    // empty one.
    Register::saveUfFed(QStringLiteral("53 - DF - DISTRITO FEDERAL"));
    QSignalSpy spy(&settings, &Settings::ufNameChanged);
    settings.saveUF(text);
    QCOMPARE(settings.ufName(), entry);
    QCOMPARE(settings.ufCode(), entry.section(QStringLiteral(" - "), 0, 0));
    QCOMPARE(Register::readUfFed(), entry);
    // ufNameChanged fires exactly once per saveUF call, whether or not the text matched.
    QCOMPARE(spy.count(), 1);
}

void TestSettings::saveStoresRegistryAndModuleRow()
{
    {
        // The inner scope destroys this object before the checks, so the next Settings sees only
        // what save stored.
        Settings settings;
        fill(settings, kSerial);
        settings.save();
    }
    QCOMPARE(Register::readSerialNumber(), kSerial);
    QCOMPARE(Register::readActivationCode(), QStringLiteral("Ativa-12345678"));
    // The store keeps the CNPJ with its dots, slash and hyphen removed: "61.099.008/0001-41"
    // becomes "61099008000141".
    QCOMPARE(Register::readCnpjCompany(), QStringLiteral("61099008000141"));
    QCOMPARE(Register::readUfFed(), kSp);
    QCOMPARE(Register::readIntegratorFlag(), true);
    QCOMPARE(moduleRows(), 1);
    {
        // The module history holds the activation code enciphered, never in clear.
        QSqlQuery query = writer();
        QVERIFY(query.exec(QStringLiteral("SELECT activatecode FROM ModuleTable")) && query.next());
        QVERIFY(!query.value(0).toString().isEmpty());
        QVERIFY(!query.value(0).toString().contains(QStringLiteral("12345678")));
    }

    // The next run reads back what this one stored; the module table lists the serial.
    Settings next;
    QCOMPARE(next.serialNumber(), kSerial);
    QCOMPARE(next.serialNumberList(), QStringList{kSerial});
    QCOMPARE(next.cnpj(), QStringLiteral("61099008000141"));
    QCOMPARE(next.cnpjSH(), QStringLiteral("16716114000172"));
    QCOMPARE(next.ufCode(), QStringLiteral("35"));
    QCOMPARE(next.certTypeCode(), QStringLiteral("1"));
    QCOMPARE(next.cnpjSignature(), QStringLiteral("assinatura-AC"));
    QCOMPARE(next.dllPath(), QStringLiteral("/opt/sat/libsat.so"));
    QCOMPARE(next.logDllPath(), QStringLiteral("/var/log/sat"));
    QCOMPARE(next.manufactorer(), QStringLiteral("NB-ORBITAL"));
    QCOMPARE(next.integrator(), true);

    // loadFromDb brings back the stored row after unsaved edits.
    next.setCnpj(QStringLiteral("11111111000191"));
    next.setUfName(kCe);
    next.setDllPath(QString());
    // loadFromDb finds the row by the current serialNumber and overwrites the edited fields, the
    // emptied dllPath included.
    next.loadFromDb();
    QCOMPARE(next.cnpj(), QStringLiteral("61.099.008/0001-41")); // the row keeps what was typed
    QCOMPARE(next.ufName(), kSp);
    QCOMPARE(next.dllPath(), QStringLiteral("/opt/sat/libsat.so"));
    QCOMPARE(next.activateCode(), QStringLiteral("Ativa-12345678"));

    // getCurrentModule returns a one-element array holding the newest row.
    const QJsonArray current = next.getCurrentModule();
    QCOMPARE(current.size(), 1);
    QCOMPARE(current.at(0).toObject().value(QStringLiteral("serialnumber")).toString(), kSerial);
}

void TestSettings::saveWithEmptySerialStoresNoRow()
{
    Settings settings;
    // With an empty serial, save still writes the other fields to the store, but it stores an
    // empty serial and adds no module row.
    fill(settings, QString());
    settings.save();
    QCOMPARE(moduleRows(), 0);
    QCOMPARE(Register::readCnpjSignature(), QStringLiteral("assinatura-AC"));
    QCOMPARE(Register::readManufactorer(), QStringLiteral("NB-ORBITAL"));
    QCOMPARE(Register::readSerialNumber(), QString());
}

void TestSettings::loadFromDbUnknownOrEmptySerialChangesNothing()
{
    Settings settings;
    fill(settings, kSerial);
    settings.save();
    QCOMPARE(moduleRows(), 1);

    // An unknown serial and an empty one both find no row, so every field and signal must stay as
    // it was.
    for (const QString& serial : {QStringLiteral("111111111-11"), QString()}) {
        fill(settings, serial);
        settings.setDllPath(QStringLiteral("/edited"));
        // The spies are created after fill and setDllPath, so only signals emitted by loadFromDb
        // count.
        const auto spies = OrvoTest::spyOnEverything({&settings});
        settings.loadFromDb();
        for (const auto& spy : spies)
            QVERIFY2(spy->isEmpty(), spy->signal().constData());
        QCOMPARE(settings.serialNumber(), serial);
        QCOMPARE(settings.dllPath(), QStringLiteral("/edited"));
    }
}

void TestSettings::codeStoredInClearByAnOlderRowStillLoads()
{
    QSqlQuery insert = writer();
    // The activation code goes in as plain text; loadFromDb must still return it unchanged next to
    // enciphered rows.
    QVERIFY(insert.exec(QStringLiteral("INSERT INTO ModuleTable (serialnumber, activatecode) "
                                       "VALUES ('900000777', 'Antigo-123')")));
    Settings settings;
    settings.setSerialNumber(QStringLiteral("900000777"));
    settings.loadFromDb();
    QCOMPARE(settings.activateCode(), QStringLiteral("Antigo-123"));
}

void TestSettings::hostileSerialIsLookedUpLiterally_data()
{
    QTest::addColumn<QString>("serial");
    // Texts with quotes, SQL keywords and a "%" wildcard; each must be matched as the literal
    // serial it is.
    QTest::newRow("always true") << QStringLiteral("x' OR '1'='1");
    QTest::newRow("drop table") << QStringLiteral("'; DROP TABLE ModuleTable; --");
    QTest::newRow("quotes") << QStringLiteral("12\"3'4");
    QTest::newRow("percent") << QStringLiteral("%");
}

void TestSettings::hostileSerialIsLookedUpLiterally()
{
    QFETCH(QString, serial);
    Settings settings;
    fill(settings, kSerial);
    settings.save();
    QCOMPARE(moduleRows(), 1);

    // No row holds that text: nothing is found, nothing changes, the table survives.
    settings.setSerialNumber(serial);
    settings.setDllPath(QStringLiteral("/edited"));
    // A direct lookup by the text finds nothing while only the kSerial row exists.
    QCOMPARE(settings.getAllDataModule(serial).size(), 0);
    settings.loadFromDb();
    QCOMPARE(settings.dllPath(), QStringLiteral("/edited"));
    QCOMPARE(moduleRows(), 1);

    // Stored under that very text, it is found again exactly.
    settings.save();
    // The second save adds a row under the odd serial beside the kSerial row.
    QCOMPARE(moduleRows(), 2);
    const QJsonArray rows = settings.getAllDataModule(serial);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).toObject().value(QStringLiteral("serialnumber")).toString(), serial);
    // The kSerial row is still found exactly once, so the odd text matched nothing else.
    QCOMPARE(settings.getAllDataModule(kSerial).size(), 1);
}

void TestSettings::currentModuleIsNewestAfterRingWraps()
{
    // Once the ids pass the ring size the slot numbers start again from 0: the newest row
    // (id 1000) sits in slot 0, below an older row in slot 1.
    QSqlQuery query = writer();
    QVERIFY(query.exec(QStringLiteral("INSERT INTO ModuleTable(id, serialnumber) VALUES (1, 'older')")));
    QVERIFY(query.exec(QStringLiteral("INSERT INTO ModuleTable(id, serialnumber) VALUES (1000, 'newest')")));
    Settings settings;
    // The row with id 1000 must be chosen over id 1, whatever order the slots give.
    const QJsonArray current = settings.getCurrentModule();
    QCOMPARE(current.size(), 1);
    QCOMPARE(current.at(0).toObject().value(QStringLiteral("serialnumber")).toString(), QStringLiteral("newest"));
}

void TestSettings::activationCodeNeverLoggedInClear()
{
    QStringList messages;
    {
        // Messages are gathered across save, both loads and a fresh construction, the paths that
        // handle the activation code.
        OrvoTest::MessageCollector collector(true);
        Settings settings;
        fill(settings, kSerial);
        settings.save();
        ModulesTable::instance()->flush();
        settings.loadFromRegister();
        settings.loadFromDb();
        Settings next;
        Q_UNUSED(next)
        messages = collector.messages();
    }
    // An empty list would pass the loop below with nothing checked, so at least one message must
    // have been caught.
    QVERIFY(!messages.isEmpty());
    for (const QString& message : qAsConst(messages))
        QVERIFY2(!message.contains(QStringLiteral("12345678")), qPrintable(message));
}

void TestSettings::pagesReachTheSettings()
{
    Settings settings;
    QQmlEngine engine;
    // Pages reach the object as g_settings, so the expression below uses the same calls a page
    // would make.
    engine.rootContext()->setContextProperty(QStringLiteral("g_settings"), &settings);
    // One expression calls saveUF, assigns a property from certTypeList and reads three values.
    // "23" selects CE (code 23), index 1 is "2 - ICP-Brasil" (code 2), and the list has 27
    // entries, hence "23/2/27".
    QQmlExpression expression(engine.rootContext(), nullptr,
                              QStringLiteral("g_settings.saveUF('23'); g_settings.certificateType = "
                                             "g_settings.certTypeList[1]; g_settings.ufCode + '/' + "
                                             "g_settings.certTypeCode + '/' + g_settings.ufListName.length"));
    const QVariant result = expression.evaluate();
    QVERIFY2(!expression.hasError(), qPrintable(expression.error().toString()));
    QCOMPARE(result.toString(), QStringLiteral("23/2/27"));
    // saveUF called from QML also writes the chosen entry to the store.
    QCOMPARE(Register::readUfFed(), kCe);
}

// A QCoreApplication without GUI is enough for applicationDirPath, QSettings, SQL and QQmlEngine.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
