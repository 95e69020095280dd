#include "fiscal/fiscalcode.h"
#include "fiscal/fiscalmodule.h"
#include "logdb/log.h"
#include "logdb/modulestable.h"
#include "logdb/secretmask.h"
#include "network/gprsconfig.h"
#include "network/lanconfig.h"
#include "network/networkconfig.h"
#include "network/wificonfig.h"
#include "settings/settings.h"
#include "ui/functionrequest.h"
#include "orvotest.h"
#include "profile.h"

#include <QDirIterator>
#include <QFile>
#include <QtTest>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {
const QString kCode = QStringLiteral("Codigo-Secreto-01");
const QString kNewCode = QStringLiteral("Codigo-Novo-02");
const QString kProxy = QStringLiteral("Proxy<&Senha-03");
const QString kWifi = QStringLiteral("Wifi-Senha-04");
const QString kGprs = QStringLiteral("Gprs-Senha-05");
} // namespace

// A whole life of a module with secrets in its settings: saved, sent in every kind of request,
// echoed back by the driver in fields of its own choosing, printed in debug lines. Afterwards no
// file the program wrote, and nothing it printed, holds one of them in clear.
class TestSecrets : public QObject
{
    Q_OBJECT

private:
    OrvoTest::Profile m_profile;
    OrvoTest::Simulator m_simulator;
    QString m_stderrPath;
    int m_savedStderr = -1;

    // Every byte the program left below the sandbox, and what it printed.
    QByteArray everythingWritten()
    {
        fflush(stderr);
        QByteArray all;
        QDirIterator it(m_profile.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.fileName().contains(QLatin1String("/simulator/")))
                continue; // the substitute module's own memory, not the program's
            if (file.open(QIODevice::ReadOnly))
                all += file.readAll();
        }
        return all;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_profile.isValid());
        m_profile.isolate();
        QVERIFY2(m_simulator.load(), qPrintable(m_simulator.errorString()));
        // What the program prints goes to a file of the sandbox.
        m_stderrPath = m_profile.filePath(QStringLiteral("stderr.txt"));
        fflush(stderr);
        m_savedStderr = dup(2);
        const int fd = open(QFile::encodeName(m_stderrPath).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        QVERIFY(fd >= 0);
        dup2(fd, 2);
        close(fd);
        OrvoTest::startLog();
        ModulesTable::start();
    }

    void cleanupTestCase()
    {
        FiscalModule::pool()->waitForDone(20000);
        ModulesTable::instance()->shutdown();
        Log::instance()->shutdown();
        fflush(stderr);
        if (m_savedStderr >= 0) {
            dup2(m_savedStderr, 2);
            close(m_savedStderr);
        }
    }

    void noSecretIsLeftInClear()
    {
        Settings settings;
        NetworkConfig network;
        settings.setSerialNumber(QStringLiteral("900004019-19"));
        settings.setDllPath(QStringLiteral(ORVO_SIMULATOR_PATH));
        settings.setCertificateType(QStringLiteral("1 - AC-SAT"));
        settings.setCnpj(QStringLiteral("61099008000141"));
        settings.setUfName(QStringLiteral("23 - CE - CEARÁ"));
        settings.setActivateCode(kCode);
        settings.setActive(true);
        settings.save();
        network.lanConfig()->setEnable(true);
        network.lanConfig()->setLanType(QStringLiteral("DHCP"));
        network.lanConfig()->setProxy(1);
        network.lanConfig()->setProxyPassWord(kProxy);
        network.wifiConfig()->setEnable(true);
        network.wifiConfig()->setCode(kWifi);
        network.gprsConfig()->setEnable(true);
        network.gprsConfig()->setPassword(kGprs);
        network.saveData();

        FunctionRequest requests;
        requests.setSettings(&settings);
        requests.setNetwork(&network);
        FiscalModule module;
        module.setDll(QStringLiteral(ORVO_SIMULATOR_PATH));
        // A driver that echoes the code back, in a field no position rule would look at.
        m_simulator.setNextAnswer(
            QStringLiteral("BloquearSAT"),
            QStringLiteral("000000|16001|Código de ativação inválido||%1 não confere|x").arg(kCode).toUtf8());
        for (const int operation :
             {FunctionRequest::Activate, FunctionRequest::Block, FunctionRequest::OperationalStatus,
              FunctionRequest::ConfigureNetwork, FunctionRequest::Unblock, FunctionRequest::SessionQuery}) {
            const QVariantMap request = requests.build(operation);
            QVERIFY2(request.value(QStringLiteral("refusal")).toString().isEmpty(),
                     qPrintable(request.value(QStringLiteral("refusal")).toString()));
            QVERIFY(!OrvoTest::send(module, request.value(QStringLiteral("code")).toInt(),
                                    request.value(QStringLiteral("data")).toString())
                         .isEmpty());
        }
        const QVariantMap change = requests.changeCode(QStringLiteral("1 - Código de Ativação"), kNewCode, kNewCode);
        QVERIFY(!OrvoTest::send(module, change.value(QStringLiteral("code")).toInt(),
                                change.value(QStringLiteral("data")).toString())
                     .isEmpty());
        qDebug() << "a careless debug line:" << kCode << kNewCode << kGprs;
        qWarning().noquote() << "and a warning" << kWifi << kProxy.toHtmlEscaped();

        // A code with "|" never reaches the module, nor any record.
        settings.setActivateCode(QStringLiteral("Parte-Um|Parte-Dois"));
        QCOMPARE(requests.build(FunctionRequest::Block).value(QStringLiteral("code")).toInt(), int(FiscalCode::NONE));

        FiscalModule::pool()->waitForDone(20000);
        ModulesTable::instance()->flush();
        Log::instance()->flush();
        const QByteArray written = everythingWritten();
        QVERIFY(written.contains("BloquearSAT")); // the records are there
        for (const QString& secret :
             {kCode, kNewCode, kProxy, kProxy.toHtmlEscaped(), kWifi, kGprs, QStringLiteral("Parte-Dois")})
            QVERIFY2(!written.contains(secret.toUtf8()), qPrintable(secret));
    }
};

QTEST_GUILESS_MAIN(TestSecrets)
#include "tst_secrets.moc"
