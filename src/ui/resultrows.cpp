#include "resultrows.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>

namespace {
// Functions whose stored or delivered answer may be a sale, a cancellation or an end-to-end test.
bool answersWithASale(const QString& function)
{
    return function == QLatin1String("AssociarAssinatura") ||
           function == QLatin1String("ConsultarUltimaSessaoFiscal") || function == QLatin1String("TesteFimAFim");
}

bool isStatus(const QString& function)
{
    return function == QLatin1String("ConsultarStatusOperacional") ||
           function == QLatin1String("ConsultarStatusOperacionalMFE");
}

QVariantMap row(const QString& name, const QString& value)
{
    return {{QStringLiteral("name"), name}, {QStringLiteral("value"), value}};
}

QVariantList fieldRows(const QStringList& labels, const QString& payload)
{
    const QStringList fields = payload.split(QLatin1Char('|'));
    QVariantList rows;
    rows.reserve(fields.size());
    for (int i = 0; i < fields.size(); ++i)
        rows.append(row(labels.value(i), fields.at(i)));
    return rows;
}
} // namespace

ResultRows::ResultRows(QObject* parent) : QObject(parent) {}

QStringList ResultRows::names1()
{
    static const QStringList labels = {
        QStringLiteral("Numero sessão"),
        QStringLiteral("Código EEEEE"),
        QStringLiteral("Código CCCC"),
        QStringLiteral("Mensagem"),
        QStringLiteral("Código de referência"),
        QStringLiteral("Mensagem da Sefaz"),
        QStringLiteral("Arquivo Base64"),
        QStringLiteral("Data/Hora"),
        QStringLiteral("CFe"),
        QStringLiteral("Total"),
        QStringLiteral("CNPJ SWH"),
        QStringLiteral("Assinatura AC"),
    };
    return labels;
}

QStringList ResultRows::retFimAFim()
{
    static const QStringList labels = {
        QStringLiteral("Numero sessão"),     QStringLiteral("Código EEEEE"),
        QStringLiteral("Mensagem"),          QStringLiteral("Código de referência"),
        QStringLiteral("Mensagem da Sefaz"), QStringLiteral("Arquivo CFe Base64"),
        QStringLiteral("Data/Hora"),         QStringLiteral("Número Cupom Fiscal"),
        QStringLiteral("Chave Consulta"),
    };
    return labels;
}

QStringList ResultRows::names2()
{
    static const QStringList labels = {
        QStringLiteral("Numero sessão"),
        QStringLiteral("Código EEEEE"),
        QStringLiteral("Mensagem EEEEE"),
        QStringLiteral("Código de referência"),
        QStringLiteral("Mensagem da Sefaz"),
        QStringLiteral("Número de Série "),
        QStringLiteral("Tipo de Lan"),
        QStringLiteral("IP da Lan"),
        QStringLiteral("MAC da Lan"),
        QStringLiteral("Mascara da sub-rede"),
        QStringLiteral("Endereço de gateway"),
        QStringLiteral("Endereço de DNS1"),
        QStringLiteral("Endereço de DNS2"),
        QStringLiteral("Status da rede"),
        QStringLiteral("Nível da bateria"),
        QStringLiteral("Memória total"),
        QStringLiteral("Memória usada"),
        QStringLiteral("Data hora atual"),
        QStringLiteral("Versão do Software Básico"),
        QStringLiteral("Versão do layout da tabela"),
        QStringLiteral("Último CF-e-SAT emitido"),
        QStringLiteral("Primeiro CF-e-SAT armazenado"),
        QStringLiteral("Último CF-e-SAT armazenado"),
        QStringLiteral("Ultima transmissão para Sefaz"),
        QStringLiteral("Última comunicação"),
        QStringLiteral("Emissão do certificado instalado"),
        QStringLiteral("Vencimento do certificado instalado"),
        QStringLiteral("Estado de operação do SAT"),
        QStringLiteral("Tipo de ambiente"),
        QStringLiteral("UF"),
        QStringLiteral("Nível da bateria"),
        QStringLiteral("Alimentação"),
        QStringLiteral("Canal de comunicação ativo"),
        QStringLiteral("Rede 1"),
        QStringLiteral("Rede 2"),
        QStringLiteral("Rede 3"),
        QStringLiteral("Rede 4"),
        QStringLiteral("Operadora de celular"),
        QStringLiteral("Tipo de rede celular"),
        QStringLiteral("Sim Card 1 (ICCID1)"),
        QStringLiteral("Assinante do Sim Card 1 (IMSI1)"),
        QStringLiteral("Sim Card 2 (ICCID2)"),
        QStringLiteral("Assinante do Sim Card 2 (IMSI2)"),
        QStringLiteral("Violação"),
        QStringLiteral("Impacto"),
        QStringLiteral("Endereço MAC Ethernet"),
        QStringLiteral("Endereço MAC Wifi"),
        QStringLiteral("IMEI do modem"),
        QStringLiteral("Latitude, Longitude via GPS"),
        QStringLiteral("Hora do último GPS"),
        QStringLiteral("Erro estimado do GPS"),
        QStringLiteral("Latitude, Longitude via LBS"),
        QStringLiteral("Hora do último LBS"),
        QStringLiteral("Erro estimado do LBS"),
        QStringLiteral("Quantidade de satélites GPS"),
        QStringLiteral("Nível do sinal celular"),
        QStringLiteral("Redes Wifi"),
        QStringLiteral("CFE pendentes"),
    };
    return labels;
}

QStringList ResultRows::labelsFor(const QString& function, const QString& payload)
{
    if (!answersWithASale(function))
        return names2();
    // The return code's family says what kind of answer came back.
    const QString family = payload.section(QLatin1Char('|'), 1, 1).left(2);
    if (family == QLatin1String("06") || family == QLatin1String("07") || family == QLatin1String("13"))
        return names1();
    if (family == QLatin1String("09"))
        return retFimAFim();
    return names2();
}

QVariantList ResultRows::rows(const QString& function, const QString& payload) const
{
    if (isStatus(function)) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(payload.toUtf8(), &error);
        if (document.isArray()) {
            QVariantList rows;
            const QJsonArray array = document.array();
            rows.reserve(array.size());
            for (const QJsonValue& value : array) {
                const QJsonObject object = value.toObject();
                rows.append(row(object.value(QStringLiteral("name")).toString(),
                                object.value(QStringLiteral("value")).toString()));
            }
            return rows;
        }
        // Never lose an answer: one that is not display rows is shown field by field.
        qDebug() << Q_FUNC_INFO << "status answer is not display rows:" << error.errorString();
    }
    return fieldRows(labelsFor(function, payload), payload);
}
