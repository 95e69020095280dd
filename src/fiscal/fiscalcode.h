#ifndef FISCALCODE_H
#define FISCALCODE_H

#include <QObject>

// Carries the function codes shared by the pages and the module control. The values are
// stable: pages send them by name and results come back under their driver function names.
class FiscalCode : public QObject
{
    Q_OBJECT
public:
    enum EnFunction
    {
        NONE = 0,
        ATIVAR_SAT = 1,
        COMUNICA_ICP_BRASIL = 2,
        ENVIAR_DADOS_VENDA = 3,
        CANCELA_ULTIMA_VENDA = 4,
        CONSULTAR_SAT = 5,
        TESTE_FIM_A_FIM = 6,
        CONSULTA_STATUS_OP = 7,
        CONSULTA_STATUS_OP_MFE = 8,
        EXTRAIR_LOG = 9,
        BLOQUEAR_SAT = 10,
        DESBLOQUEAR_SAT = 11,
        CONSULTAR_NUM_SESSAO = 12,
        CONSULTAR_ULTIMA_SESSAO_FISCAL = 13,
        CONFIG_REDE = 14,
        CONFIG_REDE_MFE = 15,
        ASSOCIAR_ASSINATURA = 16,
        ATUALIZAR_SOFTWARE = 17,
        TROCA_COD_ATIVACAO = 18,
        REINICIA_SAT = 19,
        ENVIAR_STATUS_AC = 20
    };
    Q_ENUM(EnFunction)

    explicit FiscalCode(QObject* parent = nullptr);
};

#endif // FISCALCODE_H
