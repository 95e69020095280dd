/*
 * Checks the table that turns FiscalCode::EnFunction values into driver function names, read
 * through IControl::functionCode on a control that does nothing else. Each code from 1 to 20 names
 * one function, and 0 or any code outside that range gives an empty name. The name must also be
 * reachable through the meta-object by invokeMethod. The enumeration's key count and some of its
 * values are checked. Every code in the sent list must name a symbol the substitute driver
 * exports.
 */
#include "fiscal/fiscalcode.h"
#include "fiscal/icontrol.h"

#include <QLibrary>
#include <QMetaEnum>
#include <QtTest>

namespace {
// The smallest control: only the name table is under test here.
class NameOnlyControl : public IControl
{
public:
    // Empty overrides; functionCode is inherited from IControl unchanged.
    void sendMessage(const int&, const QString&) override {}
    void setDll(const QString&) override {}
};
} // namespace

class TestFiscalCode : public QObject
{
    Q_OBJECT

private slots:
    void functionCode_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("NONE") << 0 << QString();
        QTest::newRow("below range") << -1 << QString();
        QTest::newRow("above range") << 21 << QString();
        QTest::newRow("ATIVAR_SAT") << 1 << "AtivarSAT";
        QTest::newRow("COMUNICA_ICP_BRASIL") << 2 << "ComunicarCertificadoICPBRASIL";
        QTest::newRow("ENVIAR_DADOS_VENDA") << 3 << "EnviarDadosVenda";
        QTest::newRow("CANCELA_ULTIMA_VENDA") << 4 << "CancelarUltimaVenda";
        QTest::newRow("CONSULTAR_SAT") << 5 << "ConsultarSAT";
        QTest::newRow("TESTE_FIM_A_FIM") << 6 << "TesteFimAFim";
        QTest::newRow("CONSULTA_STATUS_OP") << 7 << "ConsultarStatusOperacional";
        QTest::newRow("CONSULTA_STATUS_OP_MFE") << 8 << "ConsultarStatusOperacionalMFE";
        QTest::newRow("EXTRAIR_LOG") << 9 << "ExtrairLogs";
        QTest::newRow("BLOQUEAR_SAT") << 10 << "BloquearSAT";
        QTest::newRow("DESBLOQUEAR_SAT") << 11 << "DesbloquearSAT";
        QTest::newRow("CONSULTAR_NUM_SESSAO") << 12 << "ConsultarNumeroSessao";
        QTest::newRow("CONSULTAR_ULTIMA_SESSAO_FISCAL") << 13 << "ConsultarUltimaSessaoFiscal";
        QTest::newRow("CONFIG_REDE") << 14 << "ConfigurarInterfaceDeRede";
        QTest::newRow("CONFIG_REDE_MFE") << 15 << "ConfigurarInterfaceDeRedeMFE";
        QTest::newRow("ASSOCIAR_ASSINATURA") << 16 << "AssociarAssinatura";
        QTest::newRow("ATUALIZAR_SOFTWARE") << 17 << "AtualizarSoftwareSAT";
        QTest::newRow("TROCA_COD_ATIVACAO") << 18 << "TrocarCodigoDeAtivacao";
        QTest::newRow("REINICIA_SAT") << 19 << "ReiniciarSat";
        QTest::newRow("ENVIAR_STATUS_AC") << 20 << "EnviarStatusAC";
    }

    void functionCode()
    {
        QFETCH(int, code);
        QFETCH(QString, name);
        NameOnlyControl control;
        QCOMPARE(control.functionCode(code), name);
        // invokeMethod returns true only if functionCode is invokable by name with an int
        // argument.
        QCOMPARE(QMetaObject::invokeMethod(&control, "functionCode", Q_RETURN_ARG(QString, name), Q_ARG(int, code)),
                 true);
    }

    void enumerationMatchesItsValues()
    {
        const QMetaEnum e = QMetaEnum::fromType<FiscalCode::EnFunction>();
        // 21 keys, one for each code from 0 to 20 in the table above.
        QCOMPARE(e.keyCount(), 21);
        QCOMPARE(e.keyToValue("CONSULTA_STATUS_OP_MFE"), 8);
        QCOMPARE(e.keyToValue("TROCA_COD_ATIVACAO"), 18);
        QCOMPARE(e.keyToValue("ENVIAR_STATUS_AC"), 20);
    }

    // Every code a page sends must name a function the driver actually exports.
    void sentCodesHaveDriverFunctions()
    {
        // Codes 2, 3, 4, 19 and 20 are not in this list, so their names are not required to be
        // exports of the substitute driver.
        const QList<int> sent = {FiscalCode::ATIVAR_SAT,
                                 FiscalCode::CONSULTAR_SAT,
                                 FiscalCode::TESTE_FIM_A_FIM,
                                 FiscalCode::CONSULTA_STATUS_OP,
                                 FiscalCode::CONSULTA_STATUS_OP_MFE,
                                 FiscalCode::EXTRAIR_LOG,
                                 FiscalCode::BLOQUEAR_SAT,
                                 FiscalCode::DESBLOQUEAR_SAT,
                                 FiscalCode::CONSULTAR_NUM_SESSAO,
                                 FiscalCode::CONSULTAR_ULTIMA_SESSAO_FISCAL,
                                 FiscalCode::CONFIG_REDE,
                                 FiscalCode::CONFIG_REDE_MFE,
                                 FiscalCode::ASSOCIAR_ASSINATURA,
                                 FiscalCode::ATUALIZAR_SOFTWARE,
                                 FiscalCode::TROCA_COD_ATIVACAO};
        NameOnlyControl control;
        QLibrary driver(QStringLiteral(ORVO_SIMULATOR_PATH));
        QVERIFY(driver.load());
        for (int code : sent) {
            const QString name = control.functionCode(code);
            QVERIFY2(!name.isEmpty(), qPrintable(QString::number(code)));
            // Resolves by the name's Latin-1 bytes. A null result means the driver has no such
            // export.
            QVERIFY2(driver.resolve(name.toLatin1().constData()), qPrintable(name));
        }
    }
};

QTEST_GUILESS_MAIN(TestFiscalCode)
#include "tst_fiscalcode.moc"
