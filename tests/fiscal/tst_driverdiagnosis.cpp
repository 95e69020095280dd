/*
 * Checks how a chosen driver library is judged and explained in Portuguese through four routes:
 * FiscalModule::checkDriver, the driver host run by itself with --check, DriverDiagnosis called
 * directly, and the translation of raw loader messages. Bad inputs are hand-made ELF and PE
 * headers written into an isolated profile folder, alongside built test libraries that crash,
 * hang, lack a dependency or lack functions. The data functions write their files into the
 * profile, so they rely on initTestCase having isolated it first.
 */
#include "fiscal/driverdiagnosis.h"
#include "fiscal/driverhostclient.h"
#include "fiscal/fiscalmodule.h"
#include "orvotest.h"
#include "profile.h"

#include <QFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include <unistd.h>

namespace {

// The first bytes of an ELF file: enough for the loader, and for the diagnosis, to tell what it is.
QByteArray elfHeader(int bits, int type, int machine)
{
    // Only the first bytes are filled in and the rest stays zero; nothing here lets the file
    // actually load.
    QByteArray header(64, '\0');
    header[0] = '\x7f';
    header[1] = 'E';
    header[2] = 'L';
    header[3] = 'F';
    // Any value of bits other than 32 gives 2.
    header[4] = char(bits == 32 ? 1 : 2);
    header[5] = 1; // little-endian
    header[6] = 1;
    // The rows pass 2 for the program row and 3 for the libraries.
    header[16] = char(type);
    // Machine is stored low byte first: 183 gives 0xb7 at offset 18 and 0 at 19.
    header[18] = char(machine & 0xff);
    header[19] = char(machine >> 8);
    header[20] = 1;
    return header;
}

// Writes value low byte first into size bytes starting at offset; bytes must already reach offset
// + size, which is why androidLibrary enlarges the file before any write past 64.
void putWord(QByteArray& bytes, int offset, quint64 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[offset + i] = char((value >> (8 * i)) & 0xff);
}

// A 64-bit x86-64 library as an Android toolchain leaves it: either its dynamic section names
// Android's liblog.so, or it carries Android's identification note. Program headers, a dynamic
// section and a string table; nothing the loader would need beyond that.
QByteArray androidLibrary(bool note)
{
    QByteArray file = elfHeader(64, 3, 62);
    // 512 bytes leave room for every write below, the last being the string table that ends at
    // 330.
    file.resize(512);
    putWord(file, 32, 64, 8); // program headers right after the header
    putWord(file, 54, 56, 2);
    // Two headers of 56 bytes each from offset 64, so the second one starts at 120.
    putWord(file, 56, 2, 2);
    // PT_LOAD: the whole file at address 0x1000.
    putWord(file, 64, 1, 4);
    putWord(file, 64 + 8, 0, 8);
    putWord(file, 64 + 16, 0x1000, 8);
    // The load segment covers all 512 bytes from offset 0 at 0x1000, so address 0x1000 + n maps to
    // file offset n.
    putWord(file, 64 + 32, quint64(file.size()), 8);
    if (note) {
        putWord(file, 120, 4, 4); // PT_NOTE at 256
        putWord(file, 120 + 8, 256, 8);
        // 12 + 8 + 4: three 4-byte header words, the 8-byte name and the 4-byte descriptor, ending
        // at 280.
        putWord(file, 120 + 32, 12 + 8 + 4, 8);
        putWord(file, 256, 8, 4); // name size
        putWord(file, 260, 4, 4); // descriptor size
        putWord(file, 264, 1, 4); // type: the API level
        file.replace(268, 8, QByteArray("Android\0", 8));
        putWord(file, 276, 21, 4);
    } else {
        putWord(file, 120, 2, 4); // PT_DYNAMIC at 256
        putWord(file, 120 + 8, 256, 8);
        putWord(file, 120 + 32, 48, 8);
        putWord(file, 256, 1, 8); // DT_NEEDED: offset 1 in the string table
        putWord(file, 264, 1, 8);
        // Through the load segment, 0x1000 + 320 is file offset 320, so DT_NEEDED's offset 1 lands
        // just past the leading NUL, on liblog.so.
        putWord(file, 272, 5, 8); // DT_STRTAB at address 0x1000 + 320
        putWord(file, 280, 0x1000 + 320, 8);
        file.replace(320, 11, QByteArray("\0liblog.so\0", 11));
    }
    return file;
}

QByteArray windowsDll()
{
    QByteArray file(0x40 + 64, '\0');
    file[0] = 'M';
    file[1] = 'Z';
    // The byte at 0x3c points to 0x40, where the PE signature is written next.
    file[0x3c] = 0x40;
    file.replace(0x40, 4, QByteArray("PE\0\0", 4));
    file[0x44] = char(0x4c); // i386
    file[0x45] = char(0x01);
    file[0x40 + 22] = char(0x02);
    file[0x40 + 23] = char(0x21); // a DLL
    return file;
}

} // namespace

class TestDriverDiagnosis : public QObject
{
    Q_OBJECT

private:
    // Gives the test its own folder; filePath names files inside it, and path() is the folder
    // itself, used by the folder row.
    OrvoTest::Profile m_profile;

    QString write(const QString& name, const QByteArray& content)
    {
        // The QFile closes when it goes out of scope, so the content is on disk before the row
        // that uses the returned path runs.
        const QString path = m_profile.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_profile.isValid());
        m_profile.isolate();
        // hostCheck runs this executable directly, so an empty path ends the whole test before any
        // row.
        QVERIFY2(!DriverHostClient::executable().isEmpty(), "the driver host is needed");
    }

    void reasons_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason"); // a part of the reason; empty when the library is usable
        QTest::newRow("substitute driver") << QStringLiteral(ORVO_SIMULATOR_PATH) << QString();
        QTest::newRow("no path") << QString() << QStringLiteral("Nenhum driver foi escolhido");
        QTest::newRow("missing file") << m_profile.filePath(QStringLiteral("nada.so")) << QStringLiteral("não existe");
        QTest::newRow("folder") << m_profile.path() << QStringLiteral("é uma pasta");
        QTest::newRow("text file") << write(QStringLiteral("texto.so"), "isto não é uma biblioteca\n")
                                   << QStringLiteral("não é uma biblioteca de driver (o conteúdo");
        QTest::newRow("empty file") << write(QStringLiteral("vazio.so"), QByteArray()) << QStringLiteral("vazio");
        QTest::newRow("32-bit library") << write(QStringLiteral("x86.so"), elfHeader(32, 3, 3))
                                        << QStringLiteral("foi feito para 32 bits e este programa é de 64 bits");
        QTest::newRow("other processor") << write(QStringLiteral("arm.so"), elfHeader(64, 3, 183))
                                         << QStringLiteral("processador ARM 64 (aarch64) e este computador usa "
                                                           "x86-64");
        QTest::newRow("Android library (liblog.so)")
            << write(QStringLiteral("android.so"), androidLibrary(false)) << QStringLiteral("driver para Android");
        QTest::newRow("Android library (note)")
            << write(QStringLiteral("android-note.so"), androidLibrary(true)) << QStringLiteral("driver para Android");
        QTest::newRow("a program, not a library")
            << write(QStringLiteral("programa"), elfHeader(64, 2, 62)) << QStringLiteral("é um programa");
        QTest::newRow("Windows library") << write(QStringLiteral("driver.dll"), windowsDll())
                                         << QStringLiteral("driver para Windows (.dll)");
        // This test library links against libghostdep.so, which is kept where the loader does not
        // look, so loading fails on the dependency and the reason names it.
        QTest::newRow("missing dependency")
            << QStringLiteral(ORVO_NEEDS_GHOST_PATH) << QStringLiteral("depende da biblioteca \"libghostdep.so\"");
        // libghostdep.so loads but exports none of the driver functions, only orvoGhostValue.
        QTest::newRow("no driver functions")
            << QStringLiteral(ORVO_GHOST_PATH) << QStringLiteral("não é um driver de módulo fiscal");
        // The partial driver exports only ConsultarSAT, so the reason lists the missing functions,
        // AtivarSAT first.
        QTest::newRow("without AtivarSAT") << QStringLiteral(ORVO_PARTIAL_DRIVER_PATH)
                                           << QStringLiteral("não tem as funções AtivarSAT, EnviarDadosVenda");
        // This library writes through a null pointer in a static constructor unless
        // ORVO_TEST_NO_CRASH_ON_LOAD is set; the reason must say it took down the test process
        // while this one keeps running.
        QTest::newRow("crashes while loading")
            << QStringLiteral(ORVO_CRASH_ON_LOAD_PATH) << QStringLiteral("derrubou o processo de teste");
    }

    // Through the module control, as the settings dialog asks; the program stays up throughout.
    void reasons()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        // Each row gets its own module, and only a fragment of the answer is compared, so the rest
        // of the wording may change.
        FiscalModule module;
        const QString said = module.checkDriver(path);
        if (reason.isEmpty())
            QVERIFY2(said.isEmpty(), qPrintable(said));
        else
            QVERIFY2(said.contains(reason), qPrintable(said));
    }

    // The host's own check, as a technician or a script runs it: status 0 only for a usable
    // library, 1 with one line of reason otherwise, 2 for a call it does not understand.
    void hostCheck_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reason");
        const QString check = QStringLiteral("--check");
        QTest::newRow("usable") << QStringList{check, QStringLiteral(ORVO_SIMULATOR_PATH)} << 0 << QString();
        QTest::newRow("missing") << QStringList{check, m_profile.filePath(QStringLiteral("nada.so"))} << 1
                                 << QStringLiteral("não existe");
        QTest::newRow("incomplete") << QStringList{check, QStringLiteral(ORVO_PARTIAL_DRIVER_PATH)} << 1
                                    << QStringLiteral("AtivarSAT");
        QTest::newRow("Android") << QStringList{check, write(QStringLiteral("host-android.so"), androidLibrary(false))}
                                 << 1 << QStringLiteral("driver para Android");
        QTest::newRow("no library named") << QStringList{check} << 2 << QString();
        // Within its own limit, whatever the library does while it loads, saying what happened.
        QTest::newRow("crashes while loading")
            << QStringList{check, QStringLiteral(ORVO_CRASH_ON_LOAD_PATH)} << 1 << QStringLiteral("(sinal 11: SIGSEGV");
        QTest::newRow("hangs while loading") << QStringList{check, QStringLiteral(ORVO_HANG_ON_LOAD_PATH)} << 1
                                             << QStringLiteral("não terminou de carregar em 6 segundos");
    }

    void hostCheck()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, reason);
        QProcess host;
        QElapsedTimer timer;
        timer.start();
        host.start(DriverHostClient::executable(), arguments);
        QVERIFY(host.waitForFinished(30000));
        // The hang library sleeps ten minutes in its constructor, so passing here means the host
        // gave up on its own, well inside 20 seconds.
        QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
        // Even the crash row must end normally: the host outlives the library's crash and reports
        // it through status 1.
        QCOMPARE(host.exitStatus(), QProcess::NormalExit);
        QCOMPARE(host.exitCode(), status);
        const QString out = QString::fromUtf8(host.readAllStandardOutput());
        if (status == 1) {
            QVERIFY2(out.contains(reason), qPrintable(out));
            QVERIFY(out.endsWith(QLatin1Char('\n')));
            // Exactly one newline, and it is the last character: a single line of reason.
            QCOMPARE(out.count(QLatin1Char('\n')), 1);
        } else {
            // Status 0 and status 2 print nothing on standard output.
            QCOMPARE(out, QString());
        }
    }

    void unreadableFile()
    {
        // File permissions do not stop the superuser from reading, so the check could not fail as
        // this test expects.
        if (geteuid() == 0)
            QSKIP("the superuser reads every file");
        const QString path = write(QStringLiteral("fechado.so"), elfHeader(64, 3, 62));
        // Only the owner may write, and nobody may read, so opening the file for reading fails.
        QFile::setPermissions(path, QFileDevice::WriteOwner);
        QVERIFY(DriverDiagnosis::check(path).contains(QStringLiteral("permissão de leitura")));
    }

    // Without a host the library is loaded here, and the loader's words are explained the same way.
    void inThisProcess_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing dependency")
            << QStringLiteral(ORVO_NEEDS_GHOST_PATH) << QStringLiteral("depende da biblioteca \"libghostdep.so\"");
        QTest::newRow("without AtivarSAT") << QStringLiteral(ORVO_PARTIAL_DRIVER_PATH) << QStringLiteral("AtivarSAT");
        QTest::newRow("usable") << QStringLiteral(ORVO_SIMULATOR_PATH) << QString();
    }

    void inThisProcess()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        // The loader runs in this process, so a library that crashes or hangs on load cannot be a
        // row here.
        const QString said = DriverDiagnosis::inspectLoad(path, false);
        if (reason.isEmpty())
            QVERIFY2(said.isEmpty(), qPrintable(said));
        else
            QVERIFY2(said.contains(reason), qPrintable(said));
    }

    void loaderMessages_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("reason");
        QTest::newRow("dependency of another class")
            << QStringLiteral("Cannot load library /d/driver.so: (libusb.so.1: wrong ELF class: ELFCLASS32)")
            << QStringLiteral("\"libusb.so.1\", que está instalada na versão de 32 bits");
        QTest::newRow("undefined symbol")
            << QStringLiteral("Cannot load library /d/driver.so: (/d/driver.so: undefined symbol: usb_open)")
            << QStringLiteral("usa \"usb_open\"");
        QTest::newRow("anything else") << QStringLiteral("Cannot load library /d/driver.so: (bizarre)")
                                       << QStringLiteral("não pôde ser carregado: Cannot load library");
    }

    void loaderMessages()
    {
        QFETCH(QString, message);
        QFETCH(QString, reason);
        // Only the message is parsed: a class mismatch names the dependency and its 32-bit build,
        // an undefined symbol is quoted, and any other text follows a general sentence.
        const QString said = DriverDiagnosis::explainLoadError(QStringLiteral("/d/driver.so"), message);
        QVERIFY2(said.contains(reason), qPrintable(said));
    }
};

QTEST_MAIN(TestDriverDiagnosis)
#include "tst_driverdiagnosis.moc"
