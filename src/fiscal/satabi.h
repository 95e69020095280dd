/*
 * Declares, as C-linkage function pointer types, each entry point of the driver library. Every one
 * takes the request's session number first and returns the driver's answer as a char pointer. The
 * calling-convention macro sits inside each pointer type. So a pointer taken from a 32-bit Windows
 * library is called with __stdcall, and every other build uses the default convention.
 */
#ifndef SATABI_H
#define SATABI_H

// The call interface of the fiscal module's driver library, shared by the binding and by the
// substitute driver so both sides agree on every argument list. Integers and pointers are
// passed as the driver declares them; 32-bit Windows drivers use __stdcall.

#if defined(_WIN32) && !defined(_WIN64)
#define SAT_CALL __stdcall
#else
#define SAT_CALL
#endif

#if defined(_WIN32)
// Marks a function of the substitute driver as exported. On Windows this is dllexport; elsewhere
// it is default visibility, so the function stays visible even when a build hides symbols by
// default.
#define SAT_EXPORT __declspec(dllexport)
#else
#define SAT_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {
// Besides the session number, this entry point takes a subcommand, the activation code, the CNPJ
// and cUF as an integer.
typedef char*(SAT_CALL* AtivarSATFn)(int numeroSessao, int subComando, const char* codigoDeAtivacao, const char* CNPJ,
                                     int cUF);
typedef char*(SAT_CALL* EnviarDadosVendaFn)(int numeroSessao, const char* codigoDeAtivacao, const char* dadosVenda);
typedef char*(SAT_CALL* CancelarUltimaVendaFn)(int numeroSessao, const char* codigoDeAtivacao, const char* chave,
                                               const char* dadosCancelamento);
typedef char*(SAT_CALL* ConsultarSATFn)(int numeroSessao);
typedef char*(SAT_CALL* TesteFimAFimFn)(int numeroSessao, const char* codigoDeAtivacao, const char* dadosVenda);
typedef char*(SAT_CALL* ConsultarStatusOperacionalFn)(int numeroSessao, const char* codigoDeAtivacao);
typedef char*(SAT_CALL* ConsultarStatusOperacionalMFEFn)(int numeroSessao, const char* codigoDeAtivacao);
// Takes a second session number, cNumeroDeSessao, beside the call's own numeroSessao in the first
// argument.
typedef char*(SAT_CALL* ConsultarNumeroSessaoFn)(int numeroSessao, const char* codigoDeAtivacao, int cNumeroDeSessao);
typedef char*(SAT_CALL* ConsultarUltimaSessaoFiscalFn)(int numeroSessao, const char* codigoDeAtivacao);
typedef char*(SAT_CALL* ConfigurarInterfaceDeRedeFn)(int numeroSessao, const char* codigoDeAtivacao,
                                                     const char* dadosConfiguracao);
typedef char*(SAT_CALL* ConfigurarInterfaceDeRedeMFEFn)(int numeroSessao, const char* codigoDeAtivacao,
                                                        const char* dadosConfiguracao);
typedef char*(SAT_CALL* AssociarAssinaturaFn)(int numeroSessao, const char* codigoDeAtivacao, const char* CNPJvalue,
                                              const char* assinaturaCNPJs);
typedef char*(SAT_CALL* AtualizarSoftwareSATFn)(int numeroSessao, const char* codigoDeAtivacao);
typedef char*(SAT_CALL* ExtrairLogsFn)(int numeroSessao, const char* codigoDeAtivacao);
typedef char*(SAT_CALL* BloquearSATFn)(int numeroSessao, const char* codigoDeAtivacao);
typedef char*(SAT_CALL* DesbloquearSATFn)(int numeroSessao, const char* codigoDeAtivacao);
// Takes the new code twice, as novoCodigo and confNovoCodigo, beside the option `opcao`.
typedef char*(SAT_CALL* TrocarCodigoDeAtivacaoFn)(int numeroSessao, const char* codigoDeAtivacao, int opcao,
                                                  const char* novoCodigo, const char* confNovoCodigo);
}

#endif // SATABI_H
