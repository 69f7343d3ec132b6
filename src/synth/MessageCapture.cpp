/*
 * Routes FluidSynth's log messages to the innermost capture of the thread that logs them. The
 * first capture alive in the process installs OnFluidLog and the last one to go puts the earlier
 * handlers back; in between, threads without a capture have their messages passed on to those
 * handlers. Captures on one thread form a chain through m_outer, so they must end in reverse
 * order, on the thread that made them.
 */
#include "synth/MessageCapture.h"

#include <fluidsynth.h>

#include <array>
#include <atomic>
#include <mutex>

namespace vorlane {

namespace {

constexpr std::array kFluidLevels = {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG};

// None of these has a destructor: a thread that logs while the process ends
// finds them as they were.
thread_local CMessageCapture* t_capture = nullptr;
std::mutex g_hooksMutex;
int g_captures = 0;
// Atomic because OnFluidLog reads them without taking g_hooksMutex.
std::array<std::atomic<fluid_log_function_t>, kFluidLevels.size()> g_previous{};

void OnFluidLog(int level, const char* message, void* /*data*/) {
    if (message == nullptr) {
        return;
    }
    if (t_capture != nullptr) {
        // Information and debugging lines help nobody in an error box.
        if (level <= FLUID_WARN) {
            CMessageCapture::Add(message);
        }
        // Less serious levels end here too, dropped rather than passed on.
        return;
    }
    for (std::size_t index = 0; index < kFluidLevels.size(); ++index) {
        if (kFluidLevels[index] == level) {
            if (const fluid_log_function_t previous = g_previous[index].load()) {
                previous(level, message, nullptr);
            }
        }
    }
}

}  // namespace

CMessageCapture::CMessageCapture() : m_outer(t_capture) {
    {
        std::lock_guard lock(g_hooksMutex);
        // Only the first installs: a second round would store OnFluidLog as its own predecessor,
        // and it would call itself without end.
        if (g_captures++ == 0) {
            for (std::size_t index = 0; index < kFluidLevels.size(); ++index) {
                g_previous[index] =
                    fluid_set_log_function(kFluidLevels[index], OnFluidLog, nullptr);
            }
        }
    }
    t_capture = this;
}

CMessageCapture::~CMessageCapture() {
    t_capture = m_outer;
    std::lock_guard lock(g_hooksMutex);
    if (--g_captures == 0) {
        // FluidSynth's own output again, or whatever was there before.
        for (std::size_t index = 0; index < kFluidLevels.size(); ++index) {
            fluid_set_log_function(kFluidLevels[index], g_previous[index].load(), nullptr);
        }
    }
}

bool CMessageCapture::Add(std::string message) {
    CMessageCapture* capture = t_capture;
    if (capture == nullptr) {
        return false;
    }
    capture->m_messages.push_back(std::move(message));
    // The 65th message pushes out the oldest, so First() then returns the second one caught.
    if (capture->m_messages.size() > kKept) {
        capture->m_messages.pop_front();
    }
    return true;
}

std::string CMessageCapture::Text(const std::string& otherwise) const {
    if (m_messages.empty()) {
        return otherwise;
    }
    std::string text;
    for (const std::string& message : m_messages) {
        if (!text.empty()) {
            text += "; ";
        }
        text += message;
    }
    return text;
}

std::string CMessageCapture::First() const {
    return m_messages.empty() ? std::string() : m_messages.front();
}

}  // namespace vorlane
