/*
 * Carries each caught SIGTERM or SIGHUP through a process-wide pipe, from the handler to a socket
 * notifier on the main thread that re-emits it as Received; the handler touches only the pipe's
 * write end.
 */
#include "editor/end_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <stdexcept>

namespace zim {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP};
int pipeEnds[2] = {-1, -1};

// Async-signal-safe: one write of one byte, errno left as the interrupted code had it.
extern "C" void OnEndSignal(int signalNumber) {
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &number, 1);
    errno = savedErrno;
}

}  // namespace

TEndSignals::TEndSignals(QObject* parent) : QObject(parent) {
    // The pipe ends are file-scope globals shared with the handler, so a second object would
    // overwrite ends the first still reads.
    if (pipeEnds[0] >= 0)
        throw std::logic_error("TEndSignals: one object per process");
    // Non-blocking ends keep the handler's write from stalling on a full pipe and let readPipe
    // stop at an empty one.
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("TEndSignals: no pipe for the signals");
    notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TEndSignals::readPipe);
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int s : kSignals)
        ::sigaction(s, &action, nullptr);
}

TEndSignals::~TEndSignals() {
    // Default actions come back before the pipe closes, so no handler writes to a closed
    // descriptor.
    for (const int s : kSignals)
        ::signal(s, SIG_DFL);
    delete notifier_;
    for (int& end : pipeEnds) {
        ::close(end);
        end = -1;
    }
}

void TEndSignals::readPipe() {
    unsigned char numbers[16];
    ssize_t n;
    // Reads until read gives 0 or -1 (an empty non-blocking pipe), emitting Received once per
    // byte, so signals arriving together are each reported.
    while ((n = ::read(pipeEnds[0], numbers, sizeof numbers)) > 0) {
        for (ssize_t i = 0; i < n; ++i)
            emit Received(numbers[i]);
    }
}

}  // namespace zim
