/*
 * Sets SIGXFSZ to be ignored, so an over-limit write fails with an error instead of ending the
 * process.
 */
#include "platform/ProcessSetup.h"

#include <csignal>

namespace platform
{

void SetUpProcess()
{
    struct sigaction ignore {
    };
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

} // namespace platform
