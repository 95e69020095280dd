/*
 * Checks how a result dialog's name/value rows become text and how that text reaches the clipboard
 * or a file. ResultExport::text builds the lines. fileName builds a name from the function and the
 * time, and saveAt writes UTF-8 into a folder given as a path or as a file URL. saveAt returns a
 * map with "ok" and "path", and it reports the intended path even when the write fails. The fixed
 * times passed in make every expected name exact.
 */
#include "ui/resultexport.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

namespace {
// Names include a trailing space, leading spaces and an empty name, to show how each is written.
QVariantList sampleRows()
{
    auto row = [](const QString& name, const QString& value) {
        return QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("value"), value}};
    };
    return {row("Numero sessão", "000042"), row("Número de Série ", "900004019"),
            row("  Tipo da interface da Rede 1", "ETHE"), row("", "campo a mais"), row("UF", "SÃO PAULO (35)")};
}

// A trailing space before the colon is dropped, leading spaces are kept, an empty name leaves the
// value alone on its line, and every line, the last included, ends in "\n".
const QString kSampleText = QStringLiteral("Numero sessão: 000042\n"
                                           "Número de Série: 900004019\n"
                                           "  Tipo da interface da Rede 1: ETHE\n"
                                           "campo a mais\n"
                                           "UF: SÃO PAULO (35)\n");

// Returns a marker instead of an empty string when the file cannot be opened, so a failed
// comparison shows why.
QString readUtf8(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<unreadable>");
    return QString::fromUtf8(file.readAll());
}
} // namespace

// The rows of a result dialog as text, on the clipboard and in a file.
class TestResultExport : public QObject
{
    Q_OBJECT

private slots:
    void rowsAsLines();
    void copyPutsTheLinesOnTheClipboard();
    void fileIsNamedAfterFunctionAndTime_data();
    void fileIsNamedAfterFunctionAndTime();
    void saveWritesUtf8IntoTheChosenFolder_data();
    void saveWritesUtf8IntoTheChosenFolder();
    void secondSaveInTheSameSecondKeepsTheFirst();
    void unwritableFolderIsReported();
};

void TestResultExport::rowsAsLines()
{
    QCOMPARE(ResultExport::text(sampleRows()), kSampleText);
    // An empty list gives an empty string, not a lone newline.
    QCOMPARE(ResultExport::text({}), QString());
}

void TestResultExport::copyPutsTheLinesOnTheClipboard()
{
    ResultExport exporter;
    QVERIFY(exporter.copy(sampleRows()));
    QCOMPARE(QGuiApplication::clipboard()->text(), kSampleText);
}

void TestResultExport::fileIsNamedAfterFunctionAndTime_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("name");
    QTest::newRow("status") << "ConsultarStatusOperacionalMFE"
                            << "ConsultarStatusOperacionalMFE_20190315_143000.txt";
    // An empty function name falls back to "Retorno". The time is written as yyyyMMdd_HHmmss.
    QTest::newRow("no function") << ""
                                 << "Retorno_20190315_143000.txt";
    // Each "." and "/" becomes "_": "../../" turns into six underscores, so the name cannot leave
    // the chosen folder.
    QTest::newRow("path in the name") << "../../etc/passwd"
                                      << "______etc_passwd_20190315_143000.txt";
}

void TestResultExport::fileIsNamedAfterFunctionAndTime()
{
    QFETCH(QString, function);
    QFETCH(QString, name);
    QCOMPARE(ResultExport::fileName(function, QDateTime(QDate(2019, 3, 15), QTime(14, 30, 0))), name);
}

void TestResultExport::saveWritesUtf8IntoTheChosenFolder_data()
{
    QTest::addColumn<bool>("asUrl");
    QTest::newRow("folder as a path") << false;
    QTest::newRow("folder as a file URL") << true;
}

void TestResultExport::saveWritesUtf8IntoTheChosenFolder()
{
    QFETCH(bool, asUrl);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // An accented folder name with spaces checks that both the URL decoding and the UTF-8 path
    // handling keep it intact.
    const QString folder = dir.filePath(QStringLiteral("relatórios do técnico"));
    QVERIFY(QDir().mkpath(folder));
    const QDateTime when(QDate(2026, 12, 12), QTime(9, 5, 7));
    const QVariantMap result = ResultExport::saveAt(sampleRows(), QStringLiteral("AtivarSAT"),
                                                    asUrl ? QUrl::fromLocalFile(folder).toString() : folder, when);
    QVERIFY(result.value(QStringLiteral("ok")).toBool());
    const QString path = result.value(QStringLiteral("path")).toString();
    // The returned path uses native separators, whether the folder arrived as a path or as a URL.
    QCOMPARE(path, QDir::toNativeSeparators(folder + QStringLiteral("/AtivarSAT_20261212_090507.txt")));
    QCOMPARE(readUtf8(path), kSampleText);
}

void TestResultExport::secondSaveInTheSameSecondKeepsTheFirst()
{
    QTemporaryDir dir;
    const QDateTime when(QDate(2026, 12, 12), QTime(9, 5, 7));
    const QVariantList first = sampleRows();
    const QVariantList second = {QVariantMap{{QStringLiteral("name"), QStringLiteral("Código EEEEE")},
                                             {QStringLiteral("value"), QStringLiteral("08000")}}};
    const QString a = ResultExport::saveAt(first, QStringLiteral("ConsultarSAT"), dir.path(), when)
                          .value(QStringLiteral("path"))
                          .toString();
    // Same function and same second as the first save, so the name collides and gets the suffix
    // "_2" instead of overwriting.
    const QString b = ResultExport::saveAt(second, QStringLiteral("ConsultarSAT"), dir.path(), when)
                          .value(QStringLiteral("path"))
                          .toString();
    QVERIFY(a != b);
    QVERIFY(b.endsWith(QStringLiteral("ConsultarSAT_20261212_090507_2.txt")));
    QCOMPARE(readUtf8(a), kSampleText);
    QCOMPARE(readUtf8(b), QStringLiteral("Código EEEEE: 08000\n"));
}

void TestResultExport::unwritableFolderIsReported()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("não existe"));
    // The folder does not exist, so the write fails: ok is false, yet the path still names the
    // file that was meant to be written, and no such file is created.
    const QVariantMap result = ResultExport::saveAt(sampleRows(), QStringLiteral("AtivarSAT"), missing,
                                                    QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    QVERIFY(!result.value(QStringLiteral("ok")).toBool());
    // The technician is told which file could not be written.
    QVERIFY(result.value(QStringLiteral("path")).toString().contains(QStringLiteral("não existe")));
    QVERIFY(!QFile::exists(result.value(QStringLiteral("path")).toString()));
}

QTEST_MAIN(TestResultExport)
#include "tst_resultexport.moc"
