#include "cli/Interruption.h"

#include <atomic>
#include <cstdlib>

namespace vorlane::cli {

namespace {

// Set from the signal handler: lock-free, so the store is safe there.
std::atomic<int> g_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnStopSignal(int signal) {
    g_signal.store(signal, std::memory_order_relaxed);
}

}  // namespace

CInterruption::CInterruption() {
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
}

bool CInterruption::Requested() {
    return g_signal.load(std::memory_order_relaxed) != 0;
}

void CInterruption::EndAsSignalled() {
    const int signal = g_signal.load();
    if (signal == 0) {
        std::_Exit(EXIT_FAILURE);  // never asked to stop: no signal to end with
    }
    for (std::size_t index = 0; index < kSignals.size(); ++index) {
        sigaction(kSignals[index], &m_previous[index], nullptr);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    // Not reached unless the signal is blocked: the shell's status for it.
    std::_Exit(128 + signal);
}

}  // namespace vorlane::cli
