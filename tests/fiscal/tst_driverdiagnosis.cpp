#include "driverdiagnosis.h"
#include "driverhostclient.h"
#include "fiscalmodule.h"
#include "orvotest.h"

#include <QFile>
#include <QTemporaryDir>
#include <QProcess>
#include <QElapsedTimer>
#include <QtTest>

#include <unistd.h>

namespace {

// The first bytes of an ELF file: enough for the loader, and for the diagnosis, to tell what it is.
QByteArray elfHeader(int bits, int type, int machine)
{
    QByteArray header(64, '\0');
    header[0] = '\x7f';
    header[1] = 'E';
    header[2] = 'L';
    header[3] = 'F';
    header[4] = char(bits == 32 ? 1 : 2);
    header[5] = 1; // little-endian
    header[6] = 1;
    header[16] = char(type);
    header[18] = char(machine & 0xff);
    header[19] = char(machine >> 8);
    header[20] = 1;
    return header;
}

QByteArray windowsDll()
{
    QByteArray file(0x40 + 64, '\0');
    file[0] = 'M';
    file[1] = 'Z';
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
    QTemporaryDir m_dir;

    QString write(const QString& name, const QByteArray& content)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        OrvoTest::isolate(m_dir.path());
        QVERIFY2(!DriverHostClient::executable().isEmpty(), "the driver host is needed");
    }

    void reasons_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason"); // a part of the reason; empty when the library is usable
        QTest::newRow("substitute driver") << QStringLiteral(ORVO_SIMULATOR_PATH) << QString();
        QTest::newRow("no path") << QString() << QStringLiteral("Nenhum driver foi escolhido");
        QTest::newRow("missing file") << m_dir.filePath(QStringLiteral("nada.so")) << QStringLiteral("não existe");
        QTest::newRow("folder") << m_dir.path() << QStringLiteral("é uma pasta");
        QTest::newRow("text file") << write(QStringLiteral("texto.so"), "isto não é uma biblioteca\n")
                                   << QStringLiteral("não é uma biblioteca de driver (o conteúdo");
        QTest::newRow("empty file") << write(QStringLiteral("vazio.so"), QByteArray()) << QStringLiteral("vazio");
        QTest::newRow("32-bit library") << write(QStringLiteral("x86.so"), elfHeader(32, 3, 3))
                                        << QStringLiteral("foi feito para 32 bits e este programa é de 64 bits");
        QTest::newRow("other processor") << write(QStringLiteral("arm.so"), elfHeader(64, 3, 183))
                                         << QStringLiteral("processador ARM 64 (aarch64) e este computador usa "
                                                           "x86-64");
        QTest::newRow("a program, not a library")
            << write(QStringLiteral("programa"), elfHeader(64, 2, 62)) << QStringLiteral("é um programa");
        QTest::newRow("Windows library") << write(QStringLiteral("driver.dll"), windowsDll())
                                         << QStringLiteral("driver para Windows (.dll)");
        QTest::newRow("missing dependency")
            << QStringLiteral(ORVO_NEEDS_GHOST_PATH) << QStringLiteral("depende da biblioteca \"libghostdep.so\"");
        QTest::newRow("no driver functions")
            << QStringLiteral(ORVO_GHOST_PATH) << QStringLiteral("não é um driver de módulo fiscal");
        QTest::newRow("without AtivarSAT") << QStringLiteral(ORVO_PARTIAL_DRIVER_PATH)
                                           << QStringLiteral("não tem as funções AtivarSAT, EnviarDadosVenda");
        QTest::newRow("crashes while loading")
            << QStringLiteral(ORVO_CRASH_ON_LOAD_PATH) << QStringLiteral("derrubou o processo de teste");
    }

    // Through the module control, as the settings dialog asks; the program stays up throughout.
    void reasons()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        FiscalModule module;
        const QString said = module.checkDriver(path);
        if (reason.isEmpty())
            QVERIFY2(said.isEmpty(), qPrintable(said));
        else
            QVERIFY2(said.contains(reason), qPrintable(said));
    }

    // The host's own check answers within its limit, whatever the library does while loading,
    // and says what happened.
    void hostCheckAlwaysAnswers_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        QTest::newRow("crashes while loading")
            << QStringLiteral(ORVO_CRASH_ON_LOAD_PATH) << QStringLiteral("(sinal 11: SIGSEGV");
        QTest::newRow("hangs while loading")
            << QStringLiteral(ORVO_HANG_ON_LOAD_PATH) << QStringLiteral("não terminou de carregar em 6 segundos");
        QTest::newRow("usable") << QStringLiteral(ORVO_SIMULATOR_PATH) << QString();
    }

    void hostCheckAlwaysAnswers()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        QProcess host;
        QElapsedTimer timer;
        timer.start();
        host.start(DriverHostClient::executable(), {QStringLiteral("--check"), path});
        QVERIFY(host.waitForFinished(30000));
        QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(host.exitStatus(), QProcess::NormalExit);
        QCOMPARE(host.exitCode(), 0);
        const QString said = QString::fromUtf8(host.readAllStandardOutput());
        if (reason.isEmpty())
            QVERIFY2(said.isEmpty(), qPrintable(said));
        else
            QVERIFY2(said.contains(reason), qPrintable(said));
    }

    void unreadableFile()
    {
        if (geteuid() == 0)
            QSKIP("the superuser reads every file");
        const QString path = write(QStringLiteral("fechado.so"), elfHeader(64, 3, 62));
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
        const QString said = DriverDiagnosis::explainLoadError(QStringLiteral("/d/driver.so"), message);
        QVERIFY2(said.contains(reason), qPrintable(said));
    }
};

QTEST_MAIN(TestDriverDiagnosis)
#include "tst_driverdiagnosis.moc"
