/*
 * Carries SIGTERM and SIGINT from a signal handler to the event loop through a socket pair. The
 * handler writes the signal number as one byte, the notifier wakes, and readPending emits once per
 * byte. The pair is shared by the process, so an instance made while another holds it watches
 * nothing.
 */
#include "platform/linux/desktop/TerminationSignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The handler may only write to a descriptor: everything else happens on the
// event loop once the notifier sees the byte.
int signalPipe[2] = {-1, -1};

constexpr std::array watchedSignals {SIGTERM, SIGINT};

void forwardSignal(int signalNumber)
{
    // The handler may interrupt code that is about to check errno, so write must not change it.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent)
{
    if (signalPipe[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0) {
        signalPipe[0] = signalPipe[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPending);

    struct sigaction action
    {
    };
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : watchedSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier)
        return;
    // The default actions come back before the descriptors close, or a late signal would write to
    // a closed or reused one.
    for (int signalNumber : watchedSignals)
        ::signal(signalNumber, SIG_DFL);
    delete m_notifier;
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void TerminationSignals::readPending()
{
    unsigned char byte = 0;
    // The socket does not block, so the read fails and ends the loop once it is drained.
    while (::read(signalPipe[0], &byte, 1) == 1)
        emit terminationRequested(byte);
}
