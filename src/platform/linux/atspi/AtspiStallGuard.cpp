#include "platform/linux/atspi/AtspiStallGuard.h"

AtspiStallGuard::AtspiStallGuard(std::chrono::milliseconds timeout)
    // A little under the time-out: the clock and the bus do not tick together.
    : m_stallAfter(std::chrono::duration_cast<std::chrono::steady_clock::duration>(timeout * 9 / 10))
{
}

void AtspiStallGuard::beginPass()
{
    ++m_openPasses;
}

void AtspiStallGuard::endPass()
{
    if (m_openPasses > 0 && --m_openPasses == 0)
        m_hung.clear();
}
