/*
 * Wraps one SAT maker library's exported functions behind member functions that each return the
 * driver's char* answer. setDllName chooses the route. When the driver host is enabled, each call
 * goes to the host process through DriverHostClient. Otherwise the library is loaded in this
 * process and each export is resolved on every call. A library that will not load, a missing
 * export or a host failure becomes a text of the six-digit session, "EEEEE" and the reason, held
 * in m_answer. A host timeout also sets a per-thread flag that takeTimedOut reads and clears, and
 * answer turns any returned pointer into a QString.
 */
#include "fiscal/driversat.h"

#include "fiscal/driverdiagnosis.h"
#include "fiscal/driverhostclient.h"
#include "fiscal/fiscallog.h"
#include "fiscal/modulelogdecoder.h"

#include <QDebug>
#include <QLibrary>

#include <exception>

namespace {
// Per thread, so a timeout is seen by the thread whose call timed out even when several threads
// call drivers at once; only viaHost sets it.
thread_local bool s_timedOut = false;
} // namespace

DriverSat::DriverSat() = default;

// Reads and clears the flag, so each timeout is reported once; a later successful call on this
// thread does not clear it, only taking it does.
bool DriverSat::takeTimedOut()
{
    const bool timedOut = s_timedOut;
    s_timedOut = false;
    return timedOut;
}

DriverSat::~DriverSat()
{
    // Deleting the handle does not unload the library: it stays mapped for the next binding.
    delete m_library;
}

void DriverSat::setDllName(const QString& name)
{
    // The old handle and reason are dropped together, so the next load uses the new name and a
    // reason found for the previous library is never reported for this one.
    m_dllName = name;
    delete m_library;
    m_library = nullptr;
    m_loadFailure.clear();
    // In the host the library is loaded by the host, never here.
    m_useHost = DriverHostClient::enabled();
    // With the host enabled m_library stays null here, and every wrapper goes through viaHost
    // before it would look at it.
    if (!m_useHost)
        loadDLL();
    qCDebug(lcFiscal).noquote() << "[DriverSat::setDllNameF]" << m_dllName;
}

void DriverSat::loadDLL()
{
    // An existing handle is kept whether or not it loaded; resolve calls load() on it again for
    // every call, so a failed library is retried while its first reason is kept.
    if (m_library)
        return;
    loadLibraryByName();
    if (m_library && m_library->load())
        qCDebug(lcFiscal) << "m_library loaded";
}

void DriverSat::loadLibraryByName()
{
    try {
        m_library = new QLibrary(m_dllName);
        if (m_library->load()) {
            qCDebug(lcFiscal).noquote() << Q_FUNC_INFO << QStringLiteral("Carregando driver de %1").arg(m_dllName);
        } else {
            qCWarning(lcFiscal).noquote()
                << Q_FUNC_INFO << QStringLiteral("Erro Carregando driver de %1").arg(m_dllName)
                << m_library->errorString();
            // A problem inspectFile finds with the file itself is preferred; the loader's own
            // message is explained only when the file shows none.
            m_loadFailure = DriverDiagnosis::inspectFile(m_dllName);
            if (m_loadFailure.isEmpty())
                m_loadFailure = DriverDiagnosis::explainLoadError(m_dllName, m_library->errorString());
        }
    } catch (const std::exception& e) {
        // Reported, not fatal: a technician's program must not vanish because a driver misbehaved.
        qCCritical(lcFiscal).noquote() << QStringLiteral("[DriverSefaz] Exception na carga da biblioteca. Erro=%1")
                                              .arg(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        qCCritical(lcFiscal).noquote() << "[DriverSefaz] Exception na carga da biblioteca";
    }
}

template <typename Fn> bool DriverSat::resolve(const char* exportName, Fn& function)
{
    loadDLL();
    // Cleared first, so a member never keeps a pointer from an earlier call once loading fails.
    function = nullptr;
    // Covers both a null handle (its construction threw in loadLibraryByName) and a library that
    // still does not load on this attempt.
    if (!m_library || !m_library->load()) {
        // A reason already recorded by loadLibraryByName is kept; only when none exists is one
        // built here, with a fixed text when there is no handle to ask.
        if (m_loadFailure.isEmpty())
            m_loadFailure = DriverDiagnosis::explainLoadError(
                m_dllName, m_library ? m_library->errorString() : QStringLiteral("erro desconhecido"));
        return false;
    }
    function = reinterpret_cast<Fn>(m_library->resolve(exportName));
    if (!function)
        qCWarning(lcFiscal).noquote() << Q_FUNC_INFO << "export not found:" << exportName << "in" << m_dllName;
    // True even when the export is absent: false means the library is unusable, while a null
    // function tells the caller that only this export is missing.
    return true;
}

QByteArray DriverSat::failureAnswer(int session, const QString& reason)
{
    // Session 42 with reason "x" gives "000042|EEEEE|x"; the session is padded with zeros to six
    // digits.
    return QStringLiteral("%1|EEEEE|%2").arg(session, 6, 10, QLatin1Char('0')).arg(reason).toUtf8();
}

char* DriverSat::failure(int session, const QString& reason)
{
    // Held in m_answer so the returned pointer stays valid until the next call on this object
    // replaces it.
    m_answer = failureAnswer(session, reason);
    return m_answer.data();
}

template <typename... Args> char* DriverSat::viaHost(const char* exportName, int session, Args... arguments)
{
    using Argument = DriverHostProtocol::Argument;
    // The session goes first, as in every driver function; each further argument becomes a number
    // or a text by the overload of Argument::of its C++ type selects.
    const QVector<Argument> list{Argument::of(session), Argument::of(arguments)...};
    const DriverHostClient::Answer answer = DriverHostClient::call(m_dllName, QByteArray(exportName), list);
    switch (answer.kind) {
    case DriverHostClient::Answer::Text:
        // Copied into m_answer so the caller gets a char* owned by this object, just as with a
        // direct call to the library.
        m_answer = answer.text;
        return m_answer.data();
    case DriverHostClient::Answer::Null:
        // The host reported that the driver returned null, so the caller sees the same null a
        // direct call would give.
        return nullptr;
    case DriverHostClient::Answer::TimedOut:
        s_timedOut = true;
        // Session 7 with host text "t" gives "000007|EEEEE|TIMEOUT|t": callers that read only the
        // "EEEEE" field see a failure, while the flag tells them it was a timeout.
        m_answer = QStringLiteral("%1|EEEEE|TIMEOUT|%2")
                       .arg(session, 6, 10, QLatin1Char('0'))
                       .arg(QString::fromUtf8(answer.text))
                       .toUtf8();
        return m_answer.data();
    case DriverHostClient::Answer::Failure:
        break;
    }
    // A host failure carries its reason in the answer's text, which becomes the usual session and
    // "EEEEE" failure text.
    return failure(session, QString::fromUtf8(answer.text));
}

// Each wrapper: the driver's own pointer, untouched; the session, "EEEEE" and the reason when the
// library cannot be loaded, lacks the export, or its host ended during the call.
#define ORVO_CALL_DRIVER(member, exportName, ...)                                                                      \
    if (m_useHost)                                                                                                     \
        return viaHost(exportName, __VA_ARGS__);                                                                       \
    if (!resolve(exportName, member))                                                                                  \
        return failure(numeroSessao, m_loadFailure);                                                                   \
    if (!member)                                                                                                       \
        return failure(numeroSessao, DriverDiagnosis::missingFunction(m_dllName, QStringLiteral(exportName)));         \
    return member(__VA_ARGS__);

// The macro uses the parameter named numeroSessao for failure texts and passes the first listed
// argument as the host's session, so every wrapper lists it first and keeps that name.
char* DriverSat::funcAtivarSAT(int numeroSessao, int subComando, const char* codigoDeAtivacao, const char* CNPJ,
                               int cUF)
{
    ORVO_CALL_DRIVER(m_ativarSAT, "AtivarSAT", numeroSessao, subComando, codigoDeAtivacao, CNPJ, cUF)
}

char* DriverSat::funcEnviarDadosVenda(int numeroSessao, const char* codigoDeAtivacao, const char* dadosVenda)
{
    ORVO_CALL_DRIVER(m_enviarDadosVenda, "EnviarDadosVenda", numeroSessao, codigoDeAtivacao, dadosVenda)
}

char* DriverSat::funcCancelarUltimaVenda(int numeroSessao, const char* codigoDeAtivacao, const char* chave,
                                         const char* dadosCancelamento)
{
    ORVO_CALL_DRIVER(m_cancelarUltimaVenda, "CancelarUltimaVenda", numeroSessao, codigoDeAtivacao, chave,
                     dadosCancelamento)
}

char* DriverSat::funcConsultarSAT(int numeroSessao)
{
    // The member pointer is set again on every call through resolve, so a wrapper never relies on
    // a pointer resolved earlier.
    ORVO_CALL_DRIVER(m_consultarSAT, "ConsultarSAT", numeroSessao)
}

char* DriverSat::funcTesteFimAFim(int numeroSessao, const char* codigoDeAtivacao, const char* dadosVenda)
{
    ORVO_CALL_DRIVER(m_testeFimAFim, "TesteFimAFim", numeroSessao, codigoDeAtivacao, dadosVenda)
}

char* DriverSat::funcConsultarStatusOperacional(int numeroSessao, const char* codigoDeAtivacao)
{
    ORVO_CALL_DRIVER(m_consultarStatusOperacional, "ConsultarStatusOperacional", numeroSessao, codigoDeAtivacao)
}

char* DriverSat::funcConsultarStatusOperacionalMFE(int numeroSessao, const char* codigoDeAtivacao)
{
    ORVO_CALL_DRIVER(m_consultarStatusOperacionalMFE, "ConsultarStatusOperacionalMFE", numeroSessao, codigoDeAtivacao)
}

char* DriverSat::funcConsultarNumeroSessao(int numeroSessao, const char* codigoDeAtivacao, int cNumeroDeSessao)
{
    ORVO_CALL_DRIVER(m_consultarNumeroSessao, "ConsultarNumeroSessao", numeroSessao, codigoDeAtivacao, cNumeroDeSessao)
}

char* DriverSat::funcConsultarUltimaSessaoFiscal(int numeroSessao, const char* codigoDeAtivacao)
{
    ORVO_CALL_DRIVER(m_consultarUltimaSessaoFiscal, "ConsultarUltimaSessaoFiscal", numeroSessao, codigoDeAtivacao)
}

char* DriverSat::funcConfigurarInterfaceDeRede(int numeroSessao, const char* codigoDeAtivacao,
                                               const char* dadosConfiguracao)
{
    ORVO_CALL_DRIVER(m_configurarInterfaceDeRede, "ConfigurarInterfaceDeRede", numeroSessao, codigoDeAtivacao,
                     dadosConfiguracao)
}

char* DriverSat::funcConfigurarInterfaceDeRedeMFE(int numeroSessao, const char* codigoDeAtivacao,
                                                  const char* dadosConfiguracao)
{
    ORVO_CALL_DRIVER(m_configurarInterfaceDeRedeMFE, "ConfigurarInterfaceDeRedeMFE", numeroSessao, codigoDeAtivacao,
                     dadosConfiguracao)
}

char* DriverSat::funcAssociarAssinatura(int numeroSessao, const char* codigoDeAtivacao, const char* CNPJvalue,
                                        const char* assinaturaCNPJs)
{
    ORVO_CALL_DRIVER(m_associarAssinatura, "AssociarAssinatura", numeroSessao, codigoDeAtivacao, CNPJvalue,
                     assinaturaCNPJs)
}

char* DriverSat::funcAtualizarSoftwareSAT(int numeroSessao, const char* codigoDeAtivacao)
{
    ORVO_CALL_DRIVER(m_atualizarSoftwareSAT, "AtualizarSoftwareSAT", numeroSessao, codigoDeAtivacao)
}

char* DriverSat::funcExtrairLogs(int numeroSessao, const char* codigoDeAtivacao)
{
    ORVO_CALL_DRIVER(m_extrairLogs, "ExtrairLogs", numeroSessao, codigoDeAtivacao)
}

char* DriverSat::funcBloquearSAT(int numeroSessao, const char* codigoDeAtivacao)
{
    ORVO_CALL_DRIVER(m_bloquearSAT, "BloquearSAT", numeroSessao, codigoDeAtivacao)
}

char* DriverSat::funcDesbloquearSAT(int numeroSessao, const char* codigoDeAtivacao)
{
    ORVO_CALL_DRIVER(m_desbloquearSAT, "DesbloquearSAT", numeroSessao, codigoDeAtivacao)
}

char* DriverSat::funcTrocarCodigoDeAtivacao(int numeroSessao, const char* codigoDeAtivacao, int opcao,
                                            const char* novoCodigo, const char* confNovoCodigo){
    ORVO_CALL_DRIVER(m_trocarCodigoDeAtivacao, "TrocarCodigoDeAtivacao", numeroSessao, codigoDeAtivacao, opcao,
                     novoCodigo, confNovoCodigo)}

#undef ORVO_CALL_DRIVER

QString DriverSat::answer(const char* result)
{
    // A null answer, whether from the driver or a host Null reply, gives an empty QString instead
    // of being decoded.
    if (!result)
        return QString();
    // Some makers' libraries answer in Windows-1252 and some modules cut a character in two; text
    // that is not valid UTF-8 is read the way module log lines are, so no accent turns into a
    // replacement character.
    return ModuleLogDecoder::lineText(result, int(qstrlen(result)));
}
