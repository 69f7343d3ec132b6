#include "cli/Interruption.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "core/files/NewFile.h"

namespace vorlane::cli {

namespace {

// How long the steps under way have to see a stop before the program ends
// without them: the whole stays within a second.
constexpr int kGraceMs = 500;
constexpr char kSignalled = 's';
constexpr char kQuit = 'q';

// Set from the signal handler: lock-free, so the store is safe there.
std::atomic<int> g_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);
// The pipe the handler wakes the watch through.
std::atomic<int> g_wakeFd{-1};
// Set by whichever ends the program first: the run, or the watch.
std::atomic<bool> g_ending{false};

extern "C" void OnStopSignal(int signal) {
    const int savedErrno = errno;
    g_signal.store(signal, std::memory_order_relaxed);
    const int fd = g_wakeFd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const char byte = kSignalled;
        static_cast<void>(::write(fd, &byte, 1));
    }
    errno = savedErrno;
}

char ReadByte(int fd, int timeoutMs) {
    pollfd waiting{fd, POLLIN, 0};
    int ready = -1;
    do {
        ready = ::poll(&waiting, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    char byte = 0;
    if (ready > 0 && ::read(fd, &byte, 1) == 1) {
        return byte;
    }
    return 0;
}

sigset_t SetOf(const std::array<int, 3>& signals) {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : signals) {
        sigaddset(&set, signal);
    }
    return set;
}

[[noreturn]] void RaiseAgain(const std::array<struct sigaction, 3>& previous,
                             const std::array<int, 3>& signals) {
    const int signal = g_signal.load();
    for (std::size_t index = 0; index < signals.size(); ++index) {
        sigaction(signals[index], &previous[index], nullptr);
    }
    std::signal(signal, SIG_DFL);
    const sigset_t set = SetOf(signals);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    std::raise(signal);
    // Not reached unless the signal is blocked: the shell's status for it.
    std::_Exit(128 + signal);
}

}  // namespace

CInterruption::CInterruption() {
    // Only the watch takes the signals: a thread held in a long call (a write
    // to a slow FUSE folder goes on through a signal that does not end the
    // program) would run the handler only once the call is over. Threads
    // started from now on inherit the mask.
    const sigset_t set = SetOf(kSignals);
    pthread_sigmask(SIG_BLOCK, &set, &m_maskBefore);
    if (::pipe2(m_wake.data(), O_CLOEXEC | O_NONBLOCK) == 0) {
        g_wakeFd.store(m_wake[1]);
        m_watch = std::thread([this] { Watch(); });
    } else {
        pthread_sigmask(SIG_SETMASK, &m_maskBefore, nullptr);
    }
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // Reads and writes go on after the handler; the steps look at the flag.
    action.sa_flags = SA_RESTART;
    for (std::size_t index = 0; index < kSignals.size(); ++index) {
        sigaction(kSignals[index], nullptr, &m_previous[index]);
        if (m_previous[index].sa_handler != SIG_IGN) {
            sigaction(kSignals[index], &action, nullptr);
        }
    }
}

CInterruption::~CInterruption() {
    for (std::size_t index = 0; index < kSignals.size(); ++index) {
        sigaction(kSignals[index], &m_previous[index], nullptr);
    }
    if (m_watch.joinable()) {
        const char byte = kQuit;
        static_cast<void>(::write(m_wake[1], &byte, 1));
        m_watch.join();
    }
    g_wakeFd.store(-1);
    for (const int fd : m_wake) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    pthread_sigmask(SIG_SETMASK, &m_maskBefore, nullptr);
}

bool CInterruption::Requested() {
    return g_signal.load(std::memory_order_relaxed) != 0;
}

void CInterruption::EndAsSignalled(const char* message) {
    if (g_signal.load() == 0) {
        std::_Exit(EXIT_FAILURE);  // never asked to stop: no signal to end with
    }
    if (g_ending.exchange(true)) {
        for (;;) {
            ::pause();  // the watch is ending the program
        }
    }
    std::fputs(message, stderr);
    RaiseAgain(m_previous, kSignals);
}

// Waits for a signal, then gives the run its grace, and ends the program if
// it has not ended by then.
void CInterruption::Watch() {
    const sigset_t set = SetOf(kSignals);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    for (;;) {
        const char byte = ReadByte(m_wake[0], -1);
        if (byte == kQuit) {
            return;
        }
        if (byte != kSignalled) {
            continue;
        }
        if (ReadByte(m_wake[0], kGraceMs) == kQuit || g_ending.exchange(true)) {
            return;  // the run ended within its grace
        }
        RemoveLivePartFiles();
        std::fputs(
            "vorlane-rip: interrupted: the files not finished have no results, not "
            "even partial ones\n",
            stderr);
        RaiseAgain(m_previous, kSignals);
    }
}

}  // namespace vorlane::cli
