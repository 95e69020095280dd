// A driver whose own start-up code crashes as soon as it is loaded.
#include "fiscal/satabi.h"

#include <cstdlib>

namespace {
struct CrashOnLoad
{
    CrashOnLoad()
    {
        if (std::getenv("ORVO_TEST_NO_CRASH_ON_LOAD"))
            return;
        volatile int* volatile nowhere = nullptr;
        *nowhere = 1;
    }
};
CrashOnLoad g_crash;
} // namespace

extern "C" SAT_EXPORT char* SAT_CALL ConsultarSAT(int)
{
    static char answer[] = "000001|08000|Nunca carregado||";
    return answer;
}
