// A driver whose own start-up code never finishes: it waits, as some wait for a device that is
// not there.
#include "fiscal/satabi.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {
struct HangOnLoad
{
    HangOnLoad()
    {
        if (std::getenv("ORVO_TEST_NO_HANG_ON_LOAD"))
            return;
        std::this_thread::sleep_for(std::chrono::minutes(10));
    }
};
HangOnLoad g_hang;
} // namespace

extern "C" SAT_EXPORT char* SAT_CALL ConsultarSAT(int)
{
    static char answer[] = "000001|08000|Nunca carregado||";
    return answer;
}
