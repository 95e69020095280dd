// A substitute fiscal module driver. It answers every exported function in the module's answer
// layout (session|code|message|reference|sefaz message|...) with the module's real return codes.
// Tests can script the next answer of any function through the OrvoSim* exports.

#include "satabi.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>
#include <string>

namespace {

struct Scripted
{
    bool isNull = false;
    std::string text;
};

std::mutex g_mutex;
std::map<std::string, Scripted> g_scripted;
std::map<std::string, int> g_delays;
std::string g_lastCall;

// Each thread has its own answer buffer, so a text stays readable after the call returns even
// when another thread calls at the same moment; it lives until this thread's next call.
thread_local std::string t_answer;

std::string session(int numeroSessao)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%06d", numeroSessao);
    return buffer;
}

std::string now(const char* format)
{
    char buffer[32];
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    std::strftime(buffer, sizeof buffer, format, &local);
    return buffer;
}

// Remembers the call ("Function|arg|arg...") so tests can check what reached the driver.
void record(const std::string& call)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_lastCall = call;
}

std::string str(const char* text)
{
    return text ? text : "(null)";
}

std::string num(int value)
{
    return std::to_string(value);
}

void delayIfAsked(const char* function)
{
    int ms = 0;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_delays.find(function);
        if (it != g_delays.end()) {
            ms = it->second;
            g_delays.erase(it);
        }
    }
    if (ms > 0) {
        struct timespec ts{ms / 1000, (ms % 1000) * 1000000L};
        nanosleep(&ts, nullptr);
    }
}

// Takes a scripted answer for this function if a test left one.
bool takeScripted(const char* function, char*& out)
{
    delayIfAsked(function);
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_scripted.find(function);
    if (it == g_scripted.end())
        return false;
    Scripted scripted = it->second;
    g_scripted.erase(it);
    if (scripted.isNull) {
        out = nullptr;
        return true;
    }
    t_answer = scripted.text;
    out = &t_answer[0];
    return true;
}

char* reply(const char* function, const std::string& text)
{
    char* scripted = nullptr;
    if (takeScripted(function, scripted))
        return scripted;
    t_answer = text;
    return &t_answer[0];
}

std::string base64(const std::string& in)
{
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += alphabet[v >> 6 & 63];
        out += alphabet[v & 63];
    }
    if (i + 1 == in.size()) {
        unsigned v = (unsigned char)in[i] << 16;
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += "==";
    } else if (i + 2 == in.size()) {
        unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8;
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += alphabet[v >> 6 & 63];
        out += '=';
    }
    return out;
}

const char* kSerial = "900004019";

std::string satStatusFields()
{
    const std::string stamp = now("%Y%m%d%H%M%S");
    return std::string(kSerial) +
           "|DHCP|192.168.0.120|00:1A:2B:3C:4D:5E|255.255.255.0|192.168.0.1|8.8.8.8|8.8.4.4|CONECTADO|ALTO"
           "|2 GB|120 MB|" +
           stamp +
           "|01.00.00|00.07"
           "|35190961099008000141599000040190000011234567"
           "|35190961099008000141599000040190000011234567"
           "|35190961099008000141599000040190000051234561|" +
           stamp + "|" + stamp + "|20190101|20231231|0";
}

} // namespace

extern "C" {

// Test hooks: the next call of `function` answers `answer` (or a null pointer). Not part of the
// vendor's function set.
SAT_EXPORT void OrvoSimSetNextAnswer(const char* function, const char* answer)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_scripted[function] = Scripted{false, answer ? answer : ""};
}

SAT_EXPORT void OrvoSimSetNextNull(const char* function)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_scripted[function] = Scripted{true, std::string()};
}

// The next call of `function` takes `ms` milliseconds before it answers.
SAT_EXPORT void OrvoSimSetNextDelay(const char* function, int ms)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_delays[function] = ms;
}

// Copies the last call, "Function|arg|...", into `buffer`; returns its full length.
SAT_EXPORT int OrvoSimLastCall(char* buffer, int size)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (buffer && size > 0) {
        const size_t n = std::min(g_lastCall.size(), static_cast<size_t>(size - 1));
        g_lastCall.copy(buffer, n);
        buffer[n] = '\0';
    }
    return static_cast<int>(g_lastCall.size());
}

SAT_EXPORT void OrvoSimReset()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_scripted.clear();
    g_delays.clear();
    g_lastCall.clear();
}

SAT_EXPORT char* SAT_CALL AtivarSAT(int numeroSessao, int subComando, const char* codigo, const char* cnpj, int cUF)
{
    record("AtivarSAT|" + num(numeroSessao) + "|" + num(subComando) + "|" + str(codigo) + "|" + str(cnpj) + "|" + num(cUF));
    if (subComando == 2)
        return reply("AtivarSAT", session(numeroSessao) + "|04006|CSR ICP-BRASIL criado com sucesso|0000||CSR");
    return reply("AtivarSAT", session(numeroSessao) + "|04000|Ativado corretamente|0000||");
}

SAT_EXPORT char* SAT_CALL EnviarDadosVenda(int numeroSessao, const char* codigo, const char* dados)
{
    record("EnviarDadosVenda|" + num(numeroSessao) + "|" + str(codigo) + "|" + str(dados));
    return reply("EnviarDadosVenda", session(numeroSessao) + "|06000|0000|Emitido com sucesso + conteúdo notas.||" +
                                         now("%Y%m%d%H%M%S") + "|" + base64("<CFe/>") + "|");
}

SAT_EXPORT char* SAT_CALL CancelarUltimaVenda(int numeroSessao, const char* codigo, const char* chave, const char* dados)
{
    record("CancelarUltimaVenda|" + num(numeroSessao) + "|" + str(codigo) + "|" + str(chave) + "|" + str(dados));
    return reply("CancelarUltimaVenda", session(numeroSessao) + "|07000|0000|Cupom cancelado com sucesso + conteúdo "
                                                                "CF-e-SAT cancelado.||" +
                                            now("%Y%m%d%H%M%S") + "|" + base64("<CFeCanc/>") + "|");
}

SAT_EXPORT char* SAT_CALL ConsultarSAT(int numeroSessao)
{
    record("ConsultarSAT|" + num(numeroSessao));
    return reply("ConsultarSAT", session(numeroSessao) + "|08000|SAT em operação||");
}

SAT_EXPORT char* SAT_CALL TesteFimAFim(int numeroSessao, const char* codigo, const char* dados)
{
    record("TesteFimAFim|" + num(numeroSessao) + "|" + str(codigo) + "|" + str(dados));
    return reply("TesteFimAFim", session(numeroSessao) + "|09000|Emitido com sucesso||" + "|" + base64("<CFe/>") +
                                     "|" + now("%Y%m%d%H%M%S") + "|000001" +
                                     "|CFe35190961099008000141599000040190000011234567|");
}

SAT_EXPORT char* SAT_CALL ConsultarStatusOperacional(int numeroSessao, const char* codigo)
{
    record("ConsultarStatusOperacional|" + num(numeroSessao) + "|" + str(codigo));
    return reply("ConsultarStatusOperacional",
                 session(numeroSessao) + "|10000|Resposta com Sucesso||" + "|" + satStatusFields());
}

SAT_EXPORT char* SAT_CALL ConsultarStatusOperacionalMFE(int numeroSessao, const char* codigo)
{
    record("ConsultarStatusOperacionalMFE|" + num(numeroSessao) + "|" + str(codigo));
    return reply("ConsultarStatusOperacionalMFE", session(numeroSessao) + "|10000|Resposta com Sucesso||" + "|" +
                                                      satStatusFields() +
                                                      "|1|35|3|1|ETHERNET|||||||||||00000000000000|00000000000000"
                                                      "|00:1A:2B:3C:4D:5E|||||00000000000000|||00000000000000"
                                                      "||0|0||0");
}

SAT_EXPORT char* SAT_CALL ConsultarNumeroSessao(int numeroSessao, const char* codigo, int cNumeroDeSessao)
{
    record("ConsultarNumeroSessao|" + num(numeroSessao) + "|" + str(codigo) + "|" + num(cNumeroDeSessao));
    return reply("ConsultarNumeroSessao", session(numeroSessao) + "|11003|Sessão não existe||");
}

SAT_EXPORT char* SAT_CALL ConsultarUltimaSessaoFiscal(int numeroSessao, const char* codigo)
{
    record("ConsultarUltimaSessaoFiscal|" + num(numeroSessao) + "|" + str(codigo));
    return reply("ConsultarUltimaSessaoFiscal", session(numeroSessao) + "|19003|Não existe sessão fiscal||");
}

SAT_EXPORT char* SAT_CALL ConfigurarInterfaceDeRede(int numeroSessao, const char* codigo, const char* dados)
{
    record("ConfigurarInterfaceDeRede|" + num(numeroSessao) + "|" + str(codigo) + "|" + str(dados));
    return reply("ConfigurarInterfaceDeRede", session(numeroSessao) + "|12000|Rede Configurada com Sucesso||");
}

SAT_EXPORT char* SAT_CALL ConfigurarInterfaceDeRedeMFE(int numeroSessao, const char* codigo, const char* dados)
{
    record("ConfigurarInterfaceDeRedeMFE|" + num(numeroSessao) + "|" + str(codigo) + "|" + str(dados));
    return reply("ConfigurarInterfaceDeRedeMFE", session(numeroSessao) + "|12000|Rede Configurada com Sucesso||");
}

SAT_EXPORT char* SAT_CALL AssociarAssinatura(int numeroSessao, const char* codigo, const char* cnpj, const char* assinatura)
{
    record("AssociarAssinatura|" + num(numeroSessao) + "|" + str(codigo) + "|" + str(cnpj) + "|" + str(assinatura));
    return reply("AssociarAssinatura", session(numeroSessao) + "|13000|Assinatura do AC Registrada||");
}

SAT_EXPORT char* SAT_CALL AtualizarSoftwareSAT(int numeroSessao, const char* codigo)
{
    record("AtualizarSoftwareSAT|" + num(numeroSessao) + "|" + str(codigo));
    return reply("AtualizarSoftwareSAT", session(numeroSessao) + "|14000|Software Atualizado com Sucesso||");
}

SAT_EXPORT char* SAT_CALL ExtrairLogs(int numeroSessao, const char* codigo)
{
    record("ExtrairLogs|" + num(numeroSessao) + "|" + str(codigo));
    const std::string stamp = now("%Y%m%d%H%M%S");
    const std::string log = stamp + "|SAT|INFO|Módulo iniciado\n" + stamp + "|REDE|INFO|Conexão estabelecida\n" +
                            stamp + "|SEFAZ|INFO|Comunicação com a Sefaz concluída";
    return reply("ExtrairLogs", session(numeroSessao) + "|15000|Transferência completa|||" + base64(log));
}

SAT_EXPORT char* SAT_CALL BloquearSAT(int numeroSessao, const char* codigo)
{
    record("BloquearSAT|" + num(numeroSessao) + "|" + str(codigo));
    return reply("BloquearSAT", session(numeroSessao) + "|16000|Equipamento SAT bloqueado com sucesso||");
}

SAT_EXPORT char* SAT_CALL DesbloquearSAT(int numeroSessao, const char* codigo)
{
    record("DesbloquearSAT|" + num(numeroSessao) + "|" + str(codigo));
    return reply("DesbloquearSAT", session(numeroSessao) + "|17000|Equipamento SAT desbloqueado com sucesso||");
}

SAT_EXPORT char* SAT_CALL TrocarCodigoDeAtivacao(int numeroSessao, const char* codigo, int opcao, const char* novo, const char* confirmacao)
{
    record("TrocarCodigoDeAtivacao|" + num(numeroSessao) + "|" + str(codigo) + "|" + num(opcao) + "|" + str(novo) + "|" + str(confirmacao));
    return reply("TrocarCodigoDeAtivacao", session(numeroSessao) + "|18000|Código de ativação alterado com sucesso||");
}

} // extern "C"
