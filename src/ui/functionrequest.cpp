/*
 * Builds what each button of the functions page sends to the module: a map with the function code,
 * its "|"-joined data and a refusal text that stays empty when the request can go out. Settings
 * and network configuration are held through QPointer, given by setSettings and setNetwork, and
 * read only when build, sessionQuery or changeCode runs. Before any data is joined, each
 * user-typed text headed for a field passes through SecretMask::fieldProblem, and the first
 * problem found comes back as the refusal. The configured state code picks between the SAT and
 * MF-e variants of the network and status functions. A code set with setAccessCode takes
 * precedence over the stored one.
 */
#include "ui/functionrequest.h"

#include "fiscal/fiscalcode.h"
#include "logdb/secretmask.h"
#include "network/gprsconfig.h"
#include "network/lanconfig.h"
#include "network/networkconfig.h"
#include "network/wificonfig.h"
#include "settings/settings.h"
#include "ui/uilog.h"

#include <QDebug>
#include <QRegularExpression>
#include <QStringList>

namespace {
// Compared with Settings::ufCode() in build. Only these two codes have a network or status
// variant; any other state gets the refused() answer for those two functions.
const QString kSatState = QStringLiteral("35");
const QString kMfeState = QStringLiteral("23");

// Example: {"1", "", "abc"} gives "1||abc". An empty field keeps its separators, so the later
// fields stay in their positions.
QString joined(const QStringList& fields)
{
    return fields.join(QLatin1Char('|'));
}

// The settings form keeps a CNPJ with its mask's punctuation; the module takes the 14 digits.
QString cnpjDigits(QString cnpj)
{
    // Static, so the pattern is compiled once. Only dots, slashes, hyphens and whitespace are
    // removed, so "12.345.678/0001-90" becomes "12345678000190". Any other character passes
    // through unchanged.
    static const QRegularExpression punctuation(QStringLiteral("[./\\-\\s]"));
    return cnpj.remove(punctuation);
}
} // namespace

const QString FunctionRequest::kPlaceholderCode = QStringLiteral("73519246");

FunctionRequest::FunctionRequest(QObject* parent) : QObject(parent) {}

QObject* FunctionRequest::settings() const
{
    return m_settings;
}

QObject* FunctionRequest::network() const
{
    return m_network;
}

void FunctionRequest::setSettings(QObject* settings)
{
    // qobject_cast gives null for an object of another type. After the warning, that object is
    // handled the same as no settings at all.
    auto* typed = qobject_cast<Settings*>(settings);
    if (settings && !typed)
        qCWarning(lcUi) << Q_FUNC_INFO << "not the module settings:" << settings;
    if (m_settings == typed)
        return;
    // Drops every connection from the previous settings to this object, so its later changes no
    // longer emit missingSetupChanged here.
    if (m_settings)
        disconnect(m_settings, nullptr, this, nullptr);
    m_settings = typed;
    if (m_settings) {
        // Both the driver path and the serial number feed missingSetup, so a change to either can
        // change its sentence.
        connect(m_settings, &Settings::dllPathChanged, this, &FunctionRequest::missingSetupChanged);
        connect(m_settings, &Settings::serialNumberChanged, this, &FunctionRequest::missingSetupChanged);
    }
    emit settingsChanged(m_settings);
    // Emitted on every real change, because the new settings may have a different driver and
    // serial number.
    emit missingSetupChanged();
}

// Without settings nothing is reported. A field holding only spaces counts as missing, because of
// trimmed(). When both fields are missing, one combined sentence is given instead of two.
QString FunctionRequest::missingSetup() const
{
    if (!m_settings)
        return QString();
    const bool noDriver = m_settings->dllPath().trimmed().isEmpty();
    const bool noSerial = m_settings->serialNumber().trimmed().isEmpty();
    if (noDriver && noSerial)
        return QStringLiteral("Nenhum módulo configurado: escolha o driver do fabricante e informe o número de série "
                              "nas configurações do módulo.");
    if (noDriver)
        return QStringLiteral("Nenhum driver escolhido: escolha nas configurações do módulo a biblioteca do driver "
                              "fornecida pelo fabricante.");
    if (noSerial)
        return QStringLiteral("Número de série do módulo não informado: informe-o nas configurações do módulo.");
    return QString();
}

void FunctionRequest::setNetwork(QObject* network)
{
    // Unlike setSettings, no connections are kept: build and the other requests read the network
    // configuration only at the moment they run.
    auto* typed = qobject_cast<NetworkConfig*>(network);
    if (network && !typed)
        qCWarning(lcUi) << Q_FUNC_INFO << "not the network configuration:" << network;
    if (m_network == typed)
        return;
    m_network = typed;
    emit networkChanged(m_network);
}

void FunctionRequest::setAccessCode(const QString& code)
{
    // No signal is emitted. The code is used from the next request that is built.
    m_accessCode = code;
}

// Order of precedence: the named code first, then the stored activation code but only while the
// settings say the module is active, and otherwise kPlaceholderCode. The placeholder is also used
// when there are no settings.
QString FunctionRequest::accessCode() const
{
    if (!m_accessCode.isEmpty())
        return m_accessCode;
    if (!m_settings)
        return kPlaceholderCode;
    return m_settings->active() ? m_settings->activateCode() : kPlaceholderCode;
}

QVariantMap FunctionRequest::request(int code, const QString& data) const
{
    // An empty "refusal" is how the caller knows the request may be sent.
    return {{QStringLiteral("code"), code}, {QStringLiteral("data"), data}, {QStringLiteral("refusal"), QString()}};
}

QVariantMap FunctionRequest::unfit(const QString& reason) const
{
    // Every refusal shares the shape of a request, with FiscalCode::NONE and empty data, so
    // callers only need to look at "refusal".
    qCDebug(lcUi).noquote() << Q_FUNC_INFO << reason;
    return {{QStringLiteral("code"), int(FiscalCode::NONE)},
            {QStringLiteral("data"), QString()},
            {QStringLiteral("refusal"), reason}};
}

QString FunctionRequest::codeProblem(const QString& code)
{
    // Returns the first problem of the code as a sentence that starts with this label, or empty
    // when there is none.
    return SecretMask::fieldProblem(code, QStringLiteral("O código de ativação das configurações do módulo"));
}

QString FunctionRequest::networkProblem() const
{
    // Only the enabled interfaces are checked, in this order: cable, Wi-Fi, cellular. The proxy
    // user and password are checked only when proxy() is 1. Example: Wi-Fi is enabled with both a
    // bad SSID and a bad code; only the SSID sentence is returned.
    if (!m_network)
        return QString();
    const auto proxy = [](const LanConfig* lan, const QString& where) {
        if (!lan || lan->proxy() != 1)
            return QString();
        QString problem =
            SecretMask::fieldProblem(lan->proxyUser(), QStringLiteral("O usuário do proxy (%1)").arg(where));
        if (problem.isEmpty())
            problem =
                SecretMask::fieldProblem(lan->proxyPassWord(), QStringLiteral("A senha do proxy (%1)").arg(where));
        return problem;
    };
    QStringList problems;
    if (const LanConfig* lan = m_network->lanConfig(); lan && lan->enable())
        problems << proxy(lan, QStringLiteral("Cabo"));
    if (const WifiConfig* wifi = m_network->wifiConfig(); wifi && wifi->enable()) {
        problems << SecretMask::fieldProblem(wifi->ssid(), QStringLiteral("O nome da rede Wi-Fi"))
                 << SecretMask::fieldProblem(wifi->code(), QStringLiteral("O código de acesso do Wi-Fi"))
                 << proxy(wifi->lanConfig(), QStringLiteral("Wi-Fi"));
    }
    if (const GprsConfig* gprs = m_network->gprsConfig(); gprs && gprs->enable()) {
        problems << SecretMask::fieldProblem(gprs->cellPhone(), QStringLiteral("O telefone do celular"))
                 << SecretMask::fieldProblem(gprs->apn(), QStringLiteral("O APN do celular"))
                 << SecretMask::fieldProblem(gprs->user(), QStringLiteral("O usuário do celular"))
                 << SecretMask::fieldProblem(gprs->password(), QStringLiteral("A senha do celular"));
    }
    // Fields without a problem add empty strings, which are removed here. value(0) then gives the
    // first real problem, or an empty QString when the list is empty.
    problems.removeAll(QString());
    return problems.value(0);
}

QString FunctionRequest::changeCodeProblem(const QString& current, const QString& newCode,
                                           const QString& confirmation) const
{
    // Checked in the dialog's order. The first problem found stops the checks, so only one
    // sentence is shown at a time.
    QString problem = SecretMask::fieldProblem(current, QStringLiteral("O código atual"));
    if (problem.isEmpty())
        problem = SecretMask::fieldProblem(newCode, QStringLiteral("O novo código"));
    if (problem.isEmpty())
        problem = SecretMask::fieldProblem(confirmation, QStringLiteral("A confirmação do novo código"));
    return problem;
}

QVariantMap FunctionRequest::refused(const QString& operationName) const
{
    // The refusal names the configured state, or "nenhum" when the settings have no state name.
    const QString state =
        m_settings && !m_settings->ufName().isEmpty() ? m_settings->ufName() : QStringLiteral("nenhum");
    const QString reason = QStringLiteral("A função %1 precisa do estado SP (SAT) ou CE (MF-e) nas configurações do "
                                          "módulo. Estado configurado: %2.")
                               .arg(operationName, state);
    qCDebug(lcUi).noquote() << Q_FUNC_INFO << reason;
    return {{QStringLiteral("code"), int(FiscalCode::NONE)},
            {QStringLiteral("data"), QString()},
            {QStringLiteral("refusal"), reason}};
}

QVariantMap FunctionRequest::build(int operation) const
{
    // Without settings no data can be built, so every operation is refused here.
    if (!m_settings) {
        qCDebug(lcUi) << Q_FUNC_INFO << "no settings";
        return {{QStringLiteral("code"), int(FiscalCode::NONE)},
                {QStringLiteral("data"), QString()},
                {QStringLiteral("refusal"), QStringLiteral("As configurações do módulo não estão disponíveis.")}};
    }
    const Settings& s = *m_settings;
    // Unlike accessCode(), the stored activation code is used here whether or not the module is
    // active.
    const QString code = m_accessCode.isEmpty() ? s.activateCode() : m_accessCode;
    // A "|" would cut the request's fields short and send the module pieces of the code.
    if (operation != Consult) {
        // The status and network functions send accessCode(), which may be the placeholder, so
        // that is the code checked for them. Consult is exempt because it sends no code at all.
        const bool access = operation == OperationalStatus || operation == ConfigureNetwork;
        const QString problem = codeProblem(access ? accessCode() : code);
        if (!problem.isEmpty())
            return unfit(problem);
    }
    // Network texts are checked only for the function that sends them.
    if (operation == ConfigureNetwork) {
        const QString problem = networkProblem();
        if (!problem.isEmpty())
            return unfit(problem);
    }

    switch (operation) {
    case Activate:
        // Data: certificate type code, activation code, CNPJ digits and state code, e.g.
        // "<type>|<code>|12345678000190|<uf>".
        return request(FiscalCode::ATIVAR_SAT, joined({s.certTypeCode(), code, cnpjDigits(s.cnpj()), s.ufCode()}));
    case ConfigureNetwork:
        qCDebug(lcUi) << Q_FUNC_INFO << "ufCode" << s.ufCode();
        if (s.ufCode() == kSatState) {
            // For the SAT state only the cable configuration's XML is sent. With no network or no
            // cable configuration the data is just "<code>|".
            const QString xml = m_network && m_network->lanConfig() ? m_network->lanConfig()->packToXml() : QString();
            return request(FiscalCode::CONFIG_REDE, joined({accessCode(), xml}));
        }
        if (s.ufCode() == kMfeState)
            return request(FiscalCode::CONFIG_REDE_MFE,
                           joined({accessCode(), m_network ? m_network->packToXml() : QString()}));
        return refused(QStringLiteral("Configurar Rede"));
    case Consult:
        return request(FiscalCode::CONSULTAR_SAT, QString());
    case OperationalStatus:
        qCDebug(lcUi) << Q_FUNC_INFO << "ufCode" << s.ufCode();
        if (s.ufCode() == kSatState)
            return request(FiscalCode::CONSULTA_STATUS_OP, accessCode());
        if (s.ufCode() == kMfeState)
            return request(FiscalCode::CONSULTA_STATUS_OP_MFE, accessCode());
        return refused(QStringLiteral("Estado Operacional"));
    case EndToEnd:
        return request(FiscalCode::TESTE_FIM_A_FIM, code);
    case Link:
        // The module signs the two CNPJs written back to back.
        return request(FiscalCode::ASSOCIAR_ASSINATURA,
                       joined({code, cnpjDigits(s.cnpjSH()) + cnpjDigits(s.cnpj()), s.cnpjSignature()}));
    case Block:
        return request(FiscalCode::BLOQUEAR_SAT, code);
    case Unblock:
        return request(FiscalCode::DESBLOQUEAR_SAT, code);
    case Update:
        return request(FiscalCode::ATUALIZAR_SOFTWARE, code);
    case SessionQuery:
        return request(FiscalCode::CONSULTAR_NUM_SESSAO, code);
    case LastFiscalSession:
        return request(FiscalCode::CONSULTAR_ULTIMA_SESSAO_FISCAL, code);
    // Reached by ChangeCode and by any int outside the enum.
    default:
        // The change of code has a dialog of its own (changeCode).
        qCWarning(lcUi) << Q_FUNC_INFO << "no request for operation" << operation;
        return {{QStringLiteral("code"), int(FiscalCode::NONE)},
                {QStringLiteral("data"), QString()},
                {QStringLiteral("refusal"), QStringLiteral("Operação desconhecida.")}};
    }
}

QVariantMap FunctionRequest::sessionQuery(int session) const
{
    // Uses the same code choice as build: the named code, otherwise the stored one. When there is
    // neither, the code is empty and codeProblem decides. Session 123 gives the data "<code>|123".
    const QString code = m_accessCode.isEmpty() && m_settings ? m_settings->activateCode() : m_accessCode;
    const QString problem = codeProblem(code);
    if (!problem.isEmpty())
        return unfit(problem);
    return request(FiscalCode::CONSULTAR_NUM_SESSAO, joined({code, QString::number(session)}));
}

QVariantMap FunctionRequest::changeCode(const QString& typeText, const QString& newCode,
                                        const QString& confirmation) const
{
    // The code being replaced: the named code, then the stored activation code, otherwise empty,
    // which changeCodeProblem then judges.
    const QString current = !m_accessCode.isEmpty() ? m_accessCode
                            : m_settings            ? m_settings->activateCode()
                                                    : QString();
    const QString problem = changeCodeProblem(current, newCode, confirmation);
    if (!problem.isEmpty())
        return unfit(problem);
    // Keeps only the number before " - ": "1 - ..." becomes "1". Text without " - " is sent whole,
    // trimmed.
    const QString type = typeText.split(QStringLiteral(" - ")).value(0).trimmed();
    return request(FiscalCode::TROCA_COD_ATIVACAO, joined({current, type, newCode, confirmation}));
}
