// A driver library that knows one function only.
#include "fiscal/satabi.h"

#include <string>

extern "C" SAT_EXPORT char* SAT_CALL ConsultarSAT(int numeroSessao)
{
    static thread_local std::string answer;
    answer = std::to_string(numeroSessao) + "|08000|Driver parcial||";
    return &answer[0];
}
