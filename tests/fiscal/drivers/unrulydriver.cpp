// A driver that does what some makers' drivers do besides answering: it starts a process of its
// own that outlives the call, and it prints a great deal.
#include "fiscal/satabi.h"

#include <cstdio>
#include <string>

#include <signal.h>
#include <unistd.h>

// Starts a child that waits for ever and names it in the answer.
extern "C" SAT_EXPORT char* SAT_CALL ConsultarSAT(int numeroSessao)
{
    static thread_local std::string answer;
    const pid_t child = fork();
    if (child == 0) {
        for (;;)
            pause();
    }
    answer = std::to_string(numeroSessao) + "|08000|filho " + std::to_string(child) + "||";
    return &answer[0];
}

// Prints many lines on both streams before it answers.
extern "C" SAT_EXPORT char* SAT_CALL BloquearSAT(int numeroSessao, const char*)
{
    for (int i = 1; i <= 3000; ++i) {
        std::printf("linha do driver %d\n", i);
        std::fprintf(stderr, "aviso do driver %d\n", i);
    }
    std::fflush(stdout);
    static thread_local std::string answer;
    answer = std::to_string(numeroSessao) + "|16000|Equipamento SAT bloqueado com sucesso||";
    return &answer[0];
}
