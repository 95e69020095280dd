// A driver whose dependency cannot be found.
#include "fiscal/satabi.h"

extern "C" int orvoGhostValue();

extern "C" SAT_EXPORT char* SAT_CALL ConsultarSAT(int)
{
    static char answer[] = "000001|08000|Nunca carregado||";
    answer[0] = char('0' + orvoGhostValue() % 10);
    return answer;
}
