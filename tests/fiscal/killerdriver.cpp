// A driver library whose ConsultarSAT takes the calling process down, as a faulty maker's library
// can: nothing after the call runs.
#include "fiscal/satabi.h"

#include <csignal>

extern "C" SAT_EXPORT char* SAT_CALL ConsultarSAT(int)
{
    std::raise(SIGKILL);
    return nullptr;
}
