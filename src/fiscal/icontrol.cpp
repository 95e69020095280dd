/*
 * Builds the table that maps each fiscal function code to the name of its driver function, and
 * answers the pages' lookups from it. The table is filled once, in the constructor, and is only
 * read afterwards.
 */
#include "fiscal/icontrol.h"

#include "fiscal/fiscalcode.h"
#include "fiscal/fiscallog.h"

#include <QDebug>

IControl::IControl(QObject* parent) : QObject(parent)
{
    // Logs under the fiscal category each time a control object is created.
    qCDebug(lcFiscal) << Q_FUNC_INFO;
    // NONE maps to a null QString, so looking it up gives the same empty answer as a code that is
    // not in the table.
    m_functionNames = {
        {FiscalCode::NONE, QString()},
        {FiscalCode::ATIVAR_SAT, QStringLiteral("AtivarSAT")},
        {FiscalCode::COMUNICA_ICP_BRASIL, QStringLiteral("ComunicarCertificadoICPBRASIL")},
        {FiscalCode::ENVIAR_DADOS_VENDA, QStringLiteral("EnviarDadosVenda")},
        {FiscalCode::CANCELA_ULTIMA_VENDA, QStringLiteral("CancelarUltimaVenda")},
        {FiscalCode::CONSULTAR_SAT, QStringLiteral("ConsultarSAT")},
        {FiscalCode::TESTE_FIM_A_FIM, QStringLiteral("TesteFimAFim")},
        {FiscalCode::CONSULTA_STATUS_OP, QStringLiteral("ConsultarStatusOperacional")},
        {FiscalCode::CONSULTA_STATUS_OP_MFE, QStringLiteral("ConsultarStatusOperacionalMFE")},
        {FiscalCode::EXTRAIR_LOG, QStringLiteral("ExtrairLogs")},
        {FiscalCode::BLOQUEAR_SAT, QStringLiteral("BloquearSAT")},
        {FiscalCode::DESBLOQUEAR_SAT, QStringLiteral("DesbloquearSAT")},
        {FiscalCode::CONSULTAR_NUM_SESSAO, QStringLiteral("ConsultarNumeroSessao")},
        {FiscalCode::CONSULTAR_ULTIMA_SESSAO_FISCAL, QStringLiteral("ConsultarUltimaSessaoFiscal")},
        {FiscalCode::CONFIG_REDE, QStringLiteral("ConfigurarInterfaceDeRede")},
        {FiscalCode::CONFIG_REDE_MFE, QStringLiteral("ConfigurarInterfaceDeRedeMFE")},
        {FiscalCode::ASSOCIAR_ASSINATURA, QStringLiteral("AssociarAssinatura")},
        {FiscalCode::ATUALIZAR_SOFTWARE, QStringLiteral("AtualizarSoftwareSAT")},
        {FiscalCode::TROCA_COD_ATIVACAO, QStringLiteral("TrocarCodigoDeAtivacao")},
        {FiscalCode::REINICIA_SAT, QStringLiteral("ReiniciarSat")},
        {FiscalCode::ENVIAR_STATUS_AC, QStringLiteral("EnviarStatusAC")},
    };
}

QString IControl::functionCode(int func) const
{
    // QHash::value inserts nothing, so the method can stay const. A code with no entry, such as
    // one a page passes by mistake, yields a null QString rather than a name.
    return m_functionNames.value(func);
}
