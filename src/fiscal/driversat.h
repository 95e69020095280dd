#ifndef DRIVERSAT_H
#define DRIVERSAT_H

#include "fiscal/satabi.h"

#include <QByteArray>
#include <QString>

class QLibrary;

// A short-lived binding to the vendor driver library: made for one call, then dropped. By default
// the library runs in the driver host, a process of its own (see DriverHostClient), so a library
// that crashes cannot take the program with it; otherwise it is loaded here and stays loaded for
// the rest of the process, so the next binding finds it mapped.
//
// A library that cannot be loaded, a function it lacks and a host that died all answer in the
// module's own layout: the session, "EEEEE" and the reason.
class DriverSat
{
public:
    DriverSat();
    ~DriverSat();
    DriverSat(const DriverSat&) = delete;
    DriverSat& operator=(const DriverSat&) = delete;

    void setDllName(const QString& name);
    void loadDLL();

    char* funcAtivarSAT(int numeroSessao, int subComando, const char* codigoDeAtivacao, const char* CNPJ, int cUF);
    char* funcEnviarDadosVenda(int numeroSessao, const char* codigoDeAtivacao, const char* dadosVenda);
    char* funcCancelarUltimaVenda(int numeroSessao, const char* codigoDeAtivacao, const char* chave,
                                  const char* dadosCancelamento);
    char* funcConsultarSAT(int numeroSessao);
    char* funcTesteFimAFim(int numeroSessao, const char* codigoDeAtivacao, const char* dadosVenda);
    char* funcConsultarStatusOperacional(int numeroSessao, const char* codigoDeAtivacao);
    char* funcConsultarStatusOperacionalMFE(int numeroSessao, const char* codigoDeAtivacao);
    char* funcConsultarNumeroSessao(int numeroSessao, const char* codigoDeAtivacao, int cNumeroDeSessao);
    char* funcConsultarUltimaSessaoFiscal(int numeroSessao, const char* codigoDeAtivacao);
    char* funcConfigurarInterfaceDeRede(int numeroSessao, const char* codigoDeAtivacao, const char* dadosConfiguracao);
    char* funcConfigurarInterfaceDeRedeMFE(int numeroSessao, const char* codigoDeAtivacao,
                                           const char* dadosConfiguracao);
    char* funcAssociarAssinatura(int numeroSessao, const char* codigoDeAtivacao, const char* CNPJvalue,
                                 const char* assinaturaCNPJs);
    char* funcAtualizarSoftwareSAT(int numeroSessao, const char* codigoDeAtivacao);
    char* funcExtrairLogs(int numeroSessao, const char* codigoDeAtivacao);
    char* funcBloquearSAT(int numeroSessao, const char* codigoDeAtivacao);
    char* funcDesbloquearSAT(int numeroSessao, const char* codigoDeAtivacao);
    char* funcTrocarCodigoDeAtivacao(int numeroSessao, const char* codigoDeAtivacao, int opcao, const char* novoCodigo,
                                     const char* confNovoCodigo);

    // Copies a driver answer at once: NUL-terminated UTF-8; null and empty both give an empty text.
    static QString answer(const char* result);

    // Whether the last call on this thread ran past its time limit; asking clears it. Such a call
    // answers "session|EEEEE|TIMEOUT|sentence naming the limit".
    static bool takeTimedOut();

    // "session|EEEEE|reason", the answer of a call that could not reach the driver.
    static QByteArray failureAnswer(int session, const QString& reason);

private:
    void loadLibraryByName();
    // Loads the library and looks the export up; false when the library cannot be had.
    template <typename Fn> bool resolve(const char* exportName, Fn& function);
    template <typename... Args> char* viaHost(const char* exportName, int session, Args... arguments);
    char* failure(int session, const QString& reason);

    QString m_dllName;
    QLibrary* m_library = nullptr;
    bool m_useHost = false;
    QString m_loadFailure;
    QByteArray m_answer; // what this binding answers itself, readable until it is dropped

    AtivarSATFn m_ativarSAT = nullptr;
    EnviarDadosVendaFn m_enviarDadosVenda = nullptr;
    CancelarUltimaVendaFn m_cancelarUltimaVenda = nullptr;
    ConsultarSATFn m_consultarSAT = nullptr;
    TesteFimAFimFn m_testeFimAFim = nullptr;
    ConsultarStatusOperacionalFn m_consultarStatusOperacional = nullptr;
    ConsultarStatusOperacionalMFEFn m_consultarStatusOperacionalMFE = nullptr;
    ConsultarNumeroSessaoFn m_consultarNumeroSessao = nullptr;
    ConsultarUltimaSessaoFiscalFn m_consultarUltimaSessaoFiscal = nullptr;
    ConfigurarInterfaceDeRedeFn m_configurarInterfaceDeRede = nullptr;
    ConfigurarInterfaceDeRedeMFEFn m_configurarInterfaceDeRedeMFE = nullptr;
    AssociarAssinaturaFn m_associarAssinatura = nullptr;
    AtualizarSoftwareSATFn m_atualizarSoftwareSAT = nullptr;
    ExtrairLogsFn m_extrairLogs = nullptr;
    BloquearSATFn m_bloquearSAT = nullptr;
    DesbloquearSATFn m_desbloquearSAT = nullptr;
    TrocarCodigoDeAtivacaoFn m_trocarCodigoDeAtivacao = nullptr;
};

#endif // DRIVERSAT_H
