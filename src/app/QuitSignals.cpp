#include "app/QuitSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace qnt::QuitSignals {
namespace {

// The write end of the pipe the handler wakes the event loop through; -1 before install.
volatile sig_atomic_t wakeFd = -1;

extern "C" void onQuitSignal(int signalNumber) {
    const int savedErrno = errno;
    const char byte = static_cast<char>(signalNumber);
    // A full pipe already holds a wake-up the loop has not read: one more would add nothing.
    (void)!::write(wakeFd, &byte, 1);
    errno = savedErrno;
}

} // namespace

bool install(std::function<void()> onSignal) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    auto* notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [fd = fds[0], onSignal = std::move(onSignal)] {
        char drained[64];
        while (::read(fd, drained, sizeof drained) > 0) {
        }
        onSignal();
    });
    wakeFd = fds[1];
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        // A signal ignored from the start was asked to be ignored (`nohup` for the hang-up, a
        // shell for the interrupt of a job it runs in the background): it stays ignored.
        struct sigaction inherited {};
        if (::sigaction(signalNumber, nullptr, &inherited) != 0) {
            return false;
        }
        if (inherited.sa_handler == SIG_IGN) {
            continue;
        }
        if (::sigaction(signalNumber, &action, nullptr) != 0) {
            return false;
        }
    }
    return true;
}

} // namespace qnt::QuitSignals
