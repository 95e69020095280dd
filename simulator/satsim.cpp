// A substitute fiscal module driver. It behaves as one module with state kept in a file (see
// simmodule.h) and answers every exported function in the module's answer layout
// (session|code|message|reference|sefaz message|...) with the module's return codes.
// Tests can script the next answer of any function through the OrvoSim* exports; training and
// tests can also make every answer slow, empty, null or garbled (faults.h).

#include "fiscal/satabi.h"
#include "faults.h"
#include "simmodule.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

namespace {

// The test hooks work through files in the state folder's "hooks" folder, so they reach every
// copy of the library that serves that folder: the one in the process that set them and the one
// in a driver host alike. They are armed by the first hook call (the folder then exists); an
// unarmed library only keeps its last call in memory.
//   next-<Function>   "A" and the next answer, or "N" for a null pointer; taken by one call
//   delay-<Function>  milliseconds the next call waits; taken by one call
//   lastcall          the last call, "Function|arg|...", after its length in ten digits and a line
//                     feed; written over in place, never cut short, since cutting a file makes some
//                     file systems write it out at once, on every call
std::mutex g_hookMutex;
std::string g_lastCall;
std::atomic<unsigned> g_taken{0};

QString hooksFolder()
{
    return SimModule::stateFolder() + QStringLiteral("/hooks");
}

QString hookFile(const char* prefix, const char* function)
{
    return hooksFolder() + QLatin1Char('/') + QLatin1String(prefix) + QLatin1String(function);
}

void writeHook(const QString& path, const QByteArray& content)
{
    QDir().mkpath(hooksFolder());
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(content);
        file.commit();
    }
}

// Takes a hook file for this call alone: whoever renames it first has it.
bool takeHook(const QString& path, QByteArray& content)
{
    const QString mine =
        path + QStringLiteral(".%1.%2.taken").arg(QCoreApplication::applicationPid()).arg(g_taken.fetch_add(1));
    if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(mine).constData()) != 0)
        return false;
    QFile file(mine);
    const bool read = file.open(QIODevice::ReadOnly);
    content = read ? file.readAll() : QByteArray();
    file.close();
    QFile::remove(mine);
    return read;
}

// Each thread has its own answer buffer, so a text stays readable after the call returns even
// when another thread calls at the same moment; it lives until this thread's next call.
thread_local QByteArray t_answer;

// One module for the whole process; every call works on it under this lock, as a real device
// answers one request at a time.
std::mutex g_moduleMutex;

// The module lives as long as the process, like the loaded library that stands for the device:
// a driver call still running on a worker thread while the process ends must never meet a
// destroyed module. What it has not saved yet is saved at the end, under the lock.
SimModule& module()
{
    static SimModule* const instance = new SimModule;
    return *instance;
}

struct SaveAtExit
{
    SaveAtExit() = default;
    SaveAtExit(const SaveAtExit&) = delete;
    SaveAtExit& operator=(const SaveAtExit&) = delete;
    ~SaveAtExit()
    {
        std::lock_guard<std::mutex> lock(g_moduleMutex);
        module().flush();
    }
};

std::string str(const char* text)
{
    return text ? text : "(null)";
}

std::string num(int value)
{
    return std::to_string(value);
}

QString text(const char* value)
{
    return value ? QString::fromUtf8(value) : QString();
}

const int kLengthDigits = 10;

void record(const std::string& call)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_lastCall = call;
    // Fails quietly while the hooks are not armed (no folder).
    QFile file(hooksFolder() + QStringLiteral("/lastcall"));
    if (!file.open(QIODevice::ReadWrite))
        return;
    file.write(QByteArray::number(qint64(call.size())).rightJustified(kLengthDigits, '0') + '\n');
    file.write(call.data(), qint64(call.size()));
}

// The last call as `record` left it; false when there is none.
bool recorded(std::string& call)
{
    QFile file(hooksFolder() + QStringLiteral("/lastcall"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bool ok = false;
    const qint64 size = file.read(kLengthDigits + 1).trimmed().toLongLong(&ok);
    if (!ok)
        return false;
    call = file.read(size).toStdString();
    return true;
}

void delayIfAsked(const char* function)
{
    QByteArray content;
    if (!takeHook(hookFile("delay-", function), content))
        return;
    const int ms = content.trimmed().toInt();
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

bool takeScripted(const char* function, char*& out)
{
    QByteArray content;
    if (!takeHook(hookFile("next-", function), content) || content.isEmpty())
        return false;
    if (content.at(0) == 'N') {
        out = nullptr;
        return true;
    }
    t_answer = content.mid(1);
    out = t_answer.data();
    return true;
}

// One driver call: test hooks first, then the module under its lock, then the faults asked for.
// `remember` is false for the two functions that read earlier sessions back.
template <typename Operation>
char* call(const char* function, const std::string& arguments, int session, bool remember, Operation operation)
{
    record(std::string(function) + "|" + arguments);
    delayIfAsked(function);
    char* scripted = nullptr;
    if (takeScripted(function, scripted))
        return scripted;

    const FaultPlan plan = FaultPlan::current(QLatin1String(function));
    if (plan.delayMs > 0)
        QThread::msleep(static_cast<unsigned long>(plan.delayMs));
    plan.endProcessIfAsked();

    QByteArray result;
    {
        std::lock_guard<std::mutex> lock(g_moduleMutex);
        static SaveAtExit saveAtExit;
        SimModule& m = module();
        m.sync();
        result = operation(m, plan);
        if (remember)
            m.rememberSession(session, result);
        m.commit();
    }
    // The module has done its work either way; only the answer on its way back is spoiled, as
    // when a cable fails. The session query still finds the true answer afterwards.
    if (plan.nullAnswer)
        return nullptr;
    t_answer = plan.spoil(result);
    return t_answer.data();
}

} // namespace

extern "C" {

// Test hooks: the next call of `function` answers `answer` (or a null pointer) without reaching
// the module. Not part of the vendor's function set.
SAT_EXPORT void OrvoSimSetNextAnswer(const char* function, const char* answer)
{
    if (!function)
        return;
    writeHook(hookFile("next-", function), QByteArray("A") + QByteArray(answer ? answer : ""));
}

SAT_EXPORT void OrvoSimSetNextNull(const char* function)
{
    if (!function)
        return;
    writeHook(hookFile("next-", function), QByteArray("N"));
}

// The next call of `function` takes `ms` milliseconds before it answers.
SAT_EXPORT void OrvoSimSetNextDelay(const char* function, int ms)
{
    if (!function)
        return;
    writeHook(hookFile("delay-", function), QByteArray::number(ms));
}

// Copies the last call, "Function|arg|...", into `buffer`; returns its full length.
SAT_EXPORT int OrvoSimLastCall(char* buffer, int size)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    std::string last = g_lastCall;
    if (!recorded(last) && QFileInfo::exists(hooksFolder()))
        last.clear(); // armed and reset: nothing has been called since
    if (buffer && size > 0) {
        const size_t n = std::min(last.size(), static_cast<size_t>(size - 1));
        last.copy(buffer, n);
        buffer[n] = '\0';
    }
    return static_cast<int>(last.size());
}

// Clears the hooks above, and arms them; the module itself keeps its state.
SAT_EXPORT void OrvoSimReset()
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_lastCall.clear();
    QDir hooks(hooksFolder());
    hooks.mkpath(QStringLiteral("."));
    for (const QString& name : hooks.entryList(QDir::Files))
        hooks.remove(name);
}

// Makes the module in the current state folder a new, not activated one, as if its file had
// been deleted.
SAT_EXPORT void OrvoSimFactoryReset()
{
    QDir().mkpath(hooksFolder());
    std::lock_guard<std::mutex> lock(g_moduleMutex);
    module().sync();
    module().factoryReset();
}

SAT_EXPORT char* SAT_CALL AtivarSAT(int numeroSessao, int subComando, const char* codigo, const char* cnpj, int cUF)
{
    return call("AtivarSAT",
                num(numeroSessao) + "|" + num(subComando) + "|" + str(codigo) + "|" + str(cnpj) + "|" + num(cUF),
                numeroSessao, true, [&](SimModule& m, const FaultPlan&) {
                    return m.ativarSat(numeroSessao, subComando, text(codigo), text(cnpj), cUF);
                });
}

SAT_EXPORT char* SAT_CALL EnviarDadosVenda(int numeroSessao, const char* codigo, const char* dados)
{
    return call(
        "EnviarDadosVenda", num(numeroSessao) + "|" + str(codigo) + "|" + str(dados), numeroSessao, true,
        [&](SimModule& m, const FaultPlan&) { return m.enviarDadosVenda(numeroSessao, text(codigo), text(dados)); });
}

SAT_EXPORT char* SAT_CALL CancelarUltimaVenda(int numeroSessao, const char* codigo, const char* chave,
                                              const char* dados)
{
    return call("CancelarUltimaVenda", num(numeroSessao) + "|" + str(codigo) + "|" + str(chave) + "|" + str(dados),
                numeroSessao, true, [&](SimModule& m, const FaultPlan&) {
                    return m.cancelarUltimaVenda(numeroSessao, text(codigo), text(chave), text(dados));
                });
}

SAT_EXPORT char* SAT_CALL ConsultarSAT(int numeroSessao)
{
    return call("ConsultarSAT", num(numeroSessao), numeroSessao, true,
                [&](SimModule& m, const FaultPlan&) { return m.consultarSat(numeroSessao); });
}

SAT_EXPORT char* SAT_CALL TesteFimAFim(int numeroSessao, const char* codigo, const char* dados)
{
    return call(
        "TesteFimAFim", num(numeroSessao) + "|" + str(codigo) + "|" + str(dados), numeroSessao, true,
        [&](SimModule& m, const FaultPlan&) { return m.testeFimAFim(numeroSessao, text(codigo), text(dados)); });
}

SAT_EXPORT char* SAT_CALL ConsultarStatusOperacional(int numeroSessao, const char* codigo)
{
    return call(
        "ConsultarStatusOperacional", num(numeroSessao) + "|" + str(codigo), numeroSessao, true,
        [&](SimModule& m, const FaultPlan&) { return m.consultarStatusOperacional(numeroSessao, text(codigo)); });
}

SAT_EXPORT char* SAT_CALL ConsultarStatusOperacionalMFE(int numeroSessao, const char* codigo)
{
    return call(
        "ConsultarStatusOperacionalMFE", num(numeroSessao) + "|" + str(codigo), numeroSessao, true,
        [&](SimModule& m, const FaultPlan&) { return m.consultarStatusOperacionalMfe(numeroSessao, text(codigo)); });
}

SAT_EXPORT char* SAT_CALL ConsultarNumeroSessao(int numeroSessao, const char* codigo, int cNumeroDeSessao)
{
    return call("ConsultarNumeroSessao", num(numeroSessao) + "|" + str(codigo) + "|" + num(cNumeroDeSessao),
                numeroSessao, false, [&](SimModule& m, const FaultPlan&) {
                    return m.consultarNumeroSessao(numeroSessao, text(codigo), cNumeroDeSessao);
                });
}

SAT_EXPORT char* SAT_CALL ConsultarUltimaSessaoFiscal(int numeroSessao, const char* codigo)
{
    return call(
        "ConsultarUltimaSessaoFiscal", num(numeroSessao) + "|" + str(codigo), numeroSessao, false,
        [&](SimModule& m, const FaultPlan&) { return m.consultarUltimaSessaoFiscal(numeroSessao, text(codigo)); });
}

SAT_EXPORT char* SAT_CALL ConfigurarInterfaceDeRede(int numeroSessao, const char* codigo, const char* dados)
{
    return call("ConfigurarInterfaceDeRede", num(numeroSessao) + "|" + str(codigo) + "|" + str(dados), numeroSessao,
                true, [&](SimModule& m, const FaultPlan&) {
                    return m.configurarInterfaceDeRede(numeroSessao, text(codigo), text(dados));
                });
}

SAT_EXPORT char* SAT_CALL ConfigurarInterfaceDeRedeMFE(int numeroSessao, const char* codigo, const char* dados)
{
    return call("ConfigurarInterfaceDeRedeMFE", num(numeroSessao) + "|" + str(codigo) + "|" + str(dados), numeroSessao,
                true, [&](SimModule& m, const FaultPlan&) {
                    return m.configurarInterfaceDeRedeMfe(numeroSessao, text(codigo), text(dados));
                });
}

SAT_EXPORT char* SAT_CALL AssociarAssinatura(int numeroSessao, const char* codigo, const char* cnpj,
                                             const char* assinatura)
{
    return call("AssociarAssinatura", num(numeroSessao) + "|" + str(codigo) + "|" + str(cnpj) + "|" + str(assinatura),
                numeroSessao, true, [&](SimModule& m, const FaultPlan&) {
                    return m.associarAssinatura(numeroSessao, text(codigo), text(cnpj), text(assinatura));
                });
}

SAT_EXPORT char* SAT_CALL AtualizarSoftwareSAT(int numeroSessao, const char* codigo)
{
    return call("AtualizarSoftwareSAT", num(numeroSessao) + "|" + str(codigo), numeroSessao, true,
                [&](SimModule& m, const FaultPlan&) { return m.atualizarSoftwareSat(numeroSessao, text(codigo)); });
}

SAT_EXPORT char* SAT_CALL ExtrairLogs(int numeroSessao, const char* codigo)
{
    return call(
        "ExtrairLogs", num(numeroSessao) + "|" + str(codigo), numeroSessao, true,
        [&](SimModule& m, const FaultPlan& plan) { return m.extrairLogs(numeroSessao, text(codigo), plan.logLines); });
}

SAT_EXPORT char* SAT_CALL BloquearSAT(int numeroSessao, const char* codigo)
{
    return call("BloquearSAT", num(numeroSessao) + "|" + str(codigo), numeroSessao, true,
                [&](SimModule& m, const FaultPlan&) { return m.bloquearSat(numeroSessao, text(codigo)); });
}

SAT_EXPORT char* SAT_CALL DesbloquearSAT(int numeroSessao, const char* codigo)
{
    return call("DesbloquearSAT", num(numeroSessao) + "|" + str(codigo), numeroSessao, true,
                [&](SimModule& m, const FaultPlan&) { return m.desbloquearSat(numeroSessao, text(codigo)); });
}

SAT_EXPORT char* SAT_CALL TrocarCodigoDeAtivacao(int numeroSessao, const char* codigo, int opcao, const char* novo,
                                                 const char* confirmacao)
{
    return call("TrocarCodigoDeAtivacao",
                num(numeroSessao) + "|" + str(codigo) + "|" + num(opcao) + "|" + str(novo) + "|" + str(confirmacao),
                numeroSessao, true, [&](SimModule& m, const FaultPlan&) {
                    return m.trocarCodigoDeAtivacao(numeroSessao, text(codigo), opcao, text(novo), text(confirmacao));
                });
}

} // extern "C"
