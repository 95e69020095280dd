/*
 * Table-driven checks of ModuleForm's helpers. They cover check digits, serial completion, CNPJ
 * validation and its message, the serial and activation code messages, cleaning pasted text,
 * turning dialog URLs into paths and paths into folders, and the driver and log paths chosen per
 * maker. One ModuleForm serves every row, so each row assumes no state carries over from the row
 * before.
 */
#include "settings/moduleform.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

class TestModuleForm : public QObject
{
    Q_OBJECT

private slots:
    void checkDigit_data();
    void checkDigit();
    void completeSerial_data();
    void completeSerial();
    void cnpj_data();
    void cnpj();
    void mandatoryFields_data();
    void mandatoryFields();
    void paste_data();
    void paste();
    void localPath_data();
    void localPath();
    void folderOf();
    void integratorDriver();
    void makerPaths_data();
    void makerPaths();

private:
    ModuleForm m_form;
};

void TestModuleForm::checkDigit_data()
{
    QTest::addColumn<QString>("digits");
    QTest::addColumn<int>("positions");
    QTest::addColumn<QString>("expected");
    // Each row expects the input with one digit appended, or an empty string when the input is
    // empty or holds a non-digit. The first two rows chain: "123456789" gains 0, then "1234567890"
    // gains 9.
    QTest::newRow("first digit, remainder 1") << "123456789" << 10 << "1234567890";
    QTest::newRow("second digit, remainder 2") << "1234567890" << 11 << "12345678909";
    QTest::newRow("weights start over at 9") << "12345678901" << 10 << "123456789012";
    QTest::newRow("all zeros") << "000000000" << 10 << "0000000000";
    QTest::newRow("letters") << "12345678a" << 10 << "";
    QTest::newRow("empty") << "" << 10 << "";
}

void TestModuleForm::checkDigit()
{
    QFETCH(QString, digits);
    QFETCH(int, positions);
    QFETCH(QString, expected);
    QCOMPARE(m_form.calc_digitos_posicoes(digits, positions), expected);
}

void TestModuleForm::completeSerial_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    // Only a field with exactly nine digits, with or without the mask's trailing dash, is
    // completed. The "09" here matches the two digits the first checkDigit rows append to
    // "123456789".
    QTest::newRow("nine digits and the mask's dash") << "123456789-"
                                                     << "123456789-09";
    QTest::newRow("nine digits") << "123456789"
                                 << "123456789-09";
    QTest::newRow("the substitute module") << "900004019-"
                                           << "900004019-19";
    QTest::newRow("check digits 0 and 0") << "987654321-"
                                          << "987654321-00";
    // Eight digits, a check digit already typed, a complete serial, or a blank among the digits
    // all give an empty string: nothing to complete.
    QTest::newRow("eight digits") << "12345678-"
                                  << "";
    QTest::newRow("one check digit typed") << "123456789-0"
                                           << "";
    QTest::newRow("complete") << "123456789-09"
                              << "";
    QTest::newRow("a blank among them") << "1234 6789-"
                                        << "";
}

void TestModuleForm::completeSerial()
{
    QFETCH(QString, field);
    QFETCH(QString, expected);
    QCOMPARE(m_form.completeSerial(field), expected);
}

void TestModuleForm::cnpj_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("problem");
    const QString invalid = QStringLiteral("CNPJ inválido!");
    // Punctuation is ignored, so the punctuated and bare forms of the same number are both valid.
    QTest::newRow("valid, punctuated") << "11.222.333/0001-81" << true << "";
    QTest::newRow("valid, digits only") << "11222333000181" << true << "";
    QTest::newRow("valid, another") << "45.997.418/0001-53" << true << "";
    QTest::newRow("first check digit wrong") << "11.222.333/0001-91" << false << invalid;
    QTest::newRow("second check digit wrong") << "11.222.333/0001-82" << false << invalid;
    // Rejected even though it has fourteen digits.
    QTest::newRow("fourteen zeros") << "00.000.000/0000-00" << false << invalid;
    QTest::newRow("thirteen digits") << "11.222.333/0001-8" << false << invalid;
    QTest::newRow("half typed") << "11.222../-" << false << invalid;
    // An empty field is accepted by the form, but it is no CNPJ.
    QTest::newRow("empty") << "" << false << "";
    // A mask with no digits is treated like the empty field: not a CNPJ, yet no message.
    QTest::newRow("only the mask") << "../-" << false << "";
}

void TestModuleForm::cnpj()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QString, problem);
    // Each row checks two calls: is_cnpj for validity and cnpjProblem for the text shown. A row
    // can be invalid and still have an empty message.
    QCOMPARE(m_form.is_cnpj(text), valid);
    QCOMPARE(m_form.cnpjProblem(text), problem);
}

void TestModuleForm::mandatoryFields_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("serialOk");
    QTest::addColumn<bool>("codeOk");
    QTest::newRow("both fine") << "123456789-09"
                               << "12345678" << true << true;
    QTest::newRow("one check digit, seven characters") << "123456789-0"
                                                       << "1234567" << false << false;
    QTest::newRow("empty field and code") << "-"
                                          << "" << false << false;
    // 32 characters is the longest code accepted.
    QTest::newRow("longest code") << "900004019-19" << QString(32, QLatin1Char('x')) << true << true;
    // Either would reach the module as pieces of the code, and the piece after a "|" unmasked.
    QTest::newRow("code with |") << "900004019-19"
                                 << "1234|5678" << true << false;
    QTest::newRow("code with a tab") << "900004019-19"
                                     << "1234\t5678" << true << false;
    QTest::newRow("code with a line break") << "900004019-19"
                                            << "12345678\r\n"
                                            << true << false;
}

void TestModuleForm::mandatoryFields()
{
    QFETCH(QString, serial);
    QFETCH(QString, code);
    QFETCH(bool, serialOk);
    QFETCH(bool, codeOk);
    // An empty message stands for "accepted".
    QCOMPARE(m_form.serialProblem(serial).isEmpty(), serialOk);
    QCOMPARE(m_form.activationCodeProblem(code).isEmpty(), codeOk);
    if (!serialOk)
        QCOMPARE(m_form.serialProblem(serial), QStringLiteral("Número de série inválido!"));
    // Codes shorter than 8 characters expect the length message. Longer codes that fail, such as
    // "12345678\r\n" at 10 characters, expect the forbidden-character message.
    if (!codeOk && code.length() < 8)
        QVERIFY(m_form.activationCodeProblem(code).startsWith(QStringLiteral("Código de Ativação deve ser")));
    else if (!codeOk)
        QVERIFY(m_form.activationCodeProblem(code).startsWith(QStringLiteral("O código de ativação não pode ter")));
}

void TestModuleForm::paste_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<int>("room");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("noteStart");
    const int serial = ModuleForm::SerialPaste;
    const int cnpj = ModuleForm::CnpjPaste;
    const int code = ModuleForm::CodePaste;
    const int signature = ModuleForm::SignaturePaste;
    // room is the space left in the field; the serial and CNPJ rows pass 0.
    QTest::newRow("serial with blanks") << serial << " 123 456 789 " << 0 << "123456789"
                                        << "";
    // A printed serial loses its dash and line end, leaving the 11 digits "12345678909".
    QTest::newRow("serial as printed") << serial << "123456789-09\n"
                                       << 0 << "12345678909"
                                       << "";
    // The label's letters are dropped and the digits kept, but a note reports that text was
    // removed.
    QTest::newRow("serial with a label") << serial << "Série: 900004019" << 0 << "900004019"
                                         << "O texto colado tinha";
    // 13 digits exceed the serial's 11, so nothing is inserted and the note gives the length.
    QTest::newRow("serial too long") << serial << "1234567890123" << 0 << ""
                                     << "Número de série tem 11 dígitos";
    QTest::newRow("no digits at all") << serial << "abc" << 0 << ""
                                      << "O texto colado não tem dígitos";
    // Blanks alone give neither text nor a note.
    QTest::newRow("nothing") << serial << "  " << 0 << ""
                             << "";
    QTest::newRow("cnpj punctuated") << cnpj << "11.222.333/0001-81" << 0 << "11222333000181"
                                     << "";
    QTest::newRow("cnpj with blanks") << cnpj << "11 222 333 0001 81" << 0 << "11222333000181"
                                      << "";
    QTest::newRow("cnpj with letters") << cnpj << "CNPJ 11.222.333/0001-81" << 0 << "11222333000181"
                                       << "O texto colado tinha";
    QTest::newRow("cnpj too long") << cnpj << "112223330001810" << 0 << ""
                                   << "CNPJ tem 14 dígitos";
    QTest::newRow("code with its line end") << code << " abcd1234\r\n"
                                            << 32 << "abcd1234"
                                            << "";
    QTest::newRow("code too long for the field") << code << QString(33, QLatin1Char('a')) << 32 << ""
                                                 << "Código de Ativação tem no máximo 32";
    // Five characters with room for four: the paste is refused as a whole rather than cut, and the
    // note still names the 32-character limit.
    QTest::newRow("code beside what is typed") << code << "12345" << 4 << ""
                                               << "Código de Ativação tem no máximo 32";
    // Line breaks inside a signature are removed, joining "QUJD" and "REVG".
    QTest::newRow("signature in lines") << signature << "QUJD\nREVG\n"
                                        << 344 << "QUJDREVG"
                                        << "";
    QTest::newRow("signature too long") << signature << QString(345, QLatin1Char('A')) << 344 << ""
                                        << "Código de Vinculação tem no máximo 344";
}

void TestModuleForm::paste()
{
    QFETCH(int, kind);
    QFETCH(QString, pasted);
    QFETCH(int, room);
    QFETCH(QString, text);
    QFETCH(QString, noteStart);
    const QVariantMap result = m_form.cleanPaste(kind, pasted, room);
    QCOMPARE(result.value(QStringLiteral("text")).toString(), text);
    const QString note = result.value(QStringLiteral("note")).toString();
    // An empty noteStart means no note may be given at all. Otherwise only the note's start is
    // compared, and the note is printed on failure.
    if (noteStart.isEmpty())
        QCOMPARE(note, QString());
    else
        QVERIFY2(note.startsWith(noteStart), qPrintable(note));
}

void TestModuleForm::localPath_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("path");
    QTest::newRow("plain") << QUrl(QStringLiteral("file:///usr/lib/libsat.so")) << "/usr/lib/libsat.so";
    // Percent escapes are decoded: %C3%A9 becomes é and %20 becomes a blank.
    QTest::newRow("blanks and accents") << QUrl(QStringLiteral(
                                               "file:///home/t%C3%A9cnico/Meus%20drivers/a%C3%A7%C3%A3o/libsat.so"))
                                        << "/home/técnico/Meus drivers/ação/libsat.so";
    // fromLocalFile escapes '%' and '#', so they come back literally instead of as an escape or a
    // fragment.
    QTest::newRow("hash and percent in the name")
        << QUrl::fromLocalFile(QStringLiteral("/tmp/50%/#1/lib.so")) << "/tmp/50%/#1/lib.so";
    // A URL without a scheme is taken as a plain path.
    QTest::newRow("a bare path") << QUrl(QStringLiteral("/opt/driver/lib.so")) << "/opt/driver/lib.so";
    // Only local files give a path; other schemes and an empty URL give "".
    QTest::newRow("not a file") << QUrl(QStringLiteral("https://example.org/lib.so")) << "";
    QTest::newRow("nothing chosen") << QUrl() << "";
}

void TestModuleForm::localPath()
{
    QFETCH(QUrl, url);
    QFETCH(QString, path);
    QCOMPARE(m_form.localPath(url), path);
}

void TestModuleForm::folderOf()
{
    // The files live in a temporary folder whose name has blanks and accents, and they are removed
    // with it.
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("pasta com ação")));
    const QString folder = dir.path() + QStringLiteral("/pasta com ação");
    QFile file(folder + QStringLiteral("/lib.so"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    QCOMPARE(m_form.folderOf(file.fileName()), QUrl::fromLocalFile(folder));
    QCOMPARE(m_form.folderOf(folder), QUrl::fromLocalFile(folder));
    // A library that is gone still opens the dialog in its folder; a folder that is gone, nowhere.
    QCOMPARE(m_form.folderOf(folder + QStringLiteral("/gone.so")), QUrl::fromLocalFile(folder));
    // A missing parent folder gives an empty URL, and so does an empty path.
    QCOMPARE(m_form.folderOf(dir.path() + QStringLiteral("/gone/lib.so")), QUrl());
    QCOMPARE(m_form.folderOf(QString()), QUrl());
}

// On macOS no expectation is given, so the test passes without checking anything.
void TestModuleForm::integratorDriver()
{
#if defined(Q_OS_WIN)
    // On Windows the library is mfe.dll and on other systems libmfe.so, in the given folder.
    QCOMPARE(m_form.integratorDriverPath(QStringLiteral("C:/Orvo")), QStringLiteral("C:/Orvo/mfe.dll"));
#elif !defined(Q_OS_MACOS)
    QCOMPARE(m_form.integratorDriverPath(QStringLiteral("/opt/orvo/bin")), QStringLiteral("/opt/orvo/bin/libmfe.so"));
#endif
}

void TestModuleForm::makerPaths_data()
{
    QTest::addColumn<QString>("maker");
    QTest::addColumn<QString>("logDllPath");
    QTest::addColumn<QString>("dllPath");
    const QString log = QStringLiteral("/var/log/sat");
    const QString dll = QStringLiteral("/opt/sat/libsat.so");
#if defined(Q_OS_WIN)
    // On Windows these two makers get fixed log folders instead of the one passed in; the driver
    // path stays as passed.
    QTest::newRow("Elgin") << "Elgin"
                           << "C:\\DriverLinker\\logs" << dll;
    QTest::newRow("NB-ORBITAL") << "NB-ORBITAL"
                                << "C:\\Central Orvo\\logs" << dll;
#else
    // On other systems both makers keep the log and driver paths passed in.
    QTest::newRow("Elgin") << "Elgin" << log << dll;
    QTest::newRow("NB-ORBITAL") << "NB-ORBITAL" << log << dll;
#endif
    // The other makers get empty strings for both paths.
    QTest::newRow("Tanca") << "Tanca"
                           << ""
                           << "";
    QTest::newRow("Sweda") << "Sweda"
                           << ""
                           << "";
}

void TestModuleForm::makerPaths()
{
    QFETCH(QString, maker);
    QFETCH(QString, logDllPath);
    QFETCH(QString, dllPath);
    const QVariantMap paths =
        m_form.makerPaths(maker, QStringLiteral("/var/log/sat"), QStringLiteral("/opt/sat/libsat.so"));
    QCOMPARE(paths.value(QStringLiteral("logDllPath")).toString(), logDllPath);
    QCOMPARE(paths.value(QStringLiteral("dllPath")).toString(), dllPath);
}

QTEST_GUILESS_MAIN(TestModuleForm)
#include "tst_moduleform.moc"
