/*
 * Collects what FluidSynth and ALSA report into one bounded, process-wide log while at least one
 * CMessageCapture exists. The first capture installs the hooks and the last one removes them; the
 * hooks format each message and pass it to Add(). A reader takes a mark with Now() and later gets
 * the messages added after it from Since().
 */
#include "player/FluidMessageLog.h"

#include <alsa/asoundlib.h>
#include <fluidsynth.h>

#include <array>
#include <cstdarg>
#include <cstdio>
#include <system_error>

namespace vorlane {

CFluidMessageLog& CFluidMessageLog::Instance() {
    static CFluidMessageLog log;
    return log;
}

void CFluidMessageLog::Add(std::string message) {
    std::lock_guard lock(m_mutex);
    m_messages.push_back(std::move(message));
    // The oldest message goes, but m_added still counts it, so marks taken earlier keep their
    // meaning.
    if (m_messages.size() > kKept) {
        m_messages.pop_front();
    }
    ++m_added;
}

CFluidMessageLog::Mark CFluidMessageLog::Now() const {
    std::lock_guard lock(m_mutex);
    return m_added;
}

std::string CFluidMessageLog::Since(Mark mark) const {
    std::lock_guard lock(m_mutex);
    // The number of the oldest message still held. With 10 added and 4 kept it is 6: mark 8 gives
    // messages 8 and 9, while mark 3 starts at 6, as the earlier ones are gone. A mark equal to
    // m_added gives an empty text.
    const Mark firstKept = m_added - m_messages.size();
    std::string text;
    for (Mark index = std::max(mark, firstKept); index < m_added; ++index) {
        if (!text.empty()) {
            text += "; ";
        }
        text += m_messages[index - firstKept];
    }
    return text;
}

namespace {

constexpr std::array kFluidLevels = {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG};

void OnFluidLog(int level, const char* message, void*) {
    // Information and debugging lines help nobody in an error box.
    if (level <= FLUID_WARN && message != nullptr) {
        CFluidMessageLog::Instance().Add(message);
    }
}

__attribute__((format(printf, 5, 6))) void OnAlsaError(const char*, int, const char*, int error,
                                                       const char* format, ...) {
    // A longer message is cut to 511 characters and stays terminated.
    std::array<char, 512> text{};
    va_list arguments;
    va_start(arguments, format);
    // The analyzer of clang 14 does not see va_start on this target's va_list.
    // NOLINTNEXTLINE(clang-analyzer-valist.Uninitialized)
    std::vsnprintf(text.data(), text.size(), format, arguments);
    va_end(arguments);
    std::string message = "ALSA: ";
    message += text.data();
    if (error != 0) {
        // snd_strerror() gives a system error's text through strerror(), which
        // is not safe on the audio threads this runs on.
        message += " (";
        // ALSA passes system errors as negated errno values, so -2 is looked up as 2; codes from
        // SND_ERROR_BEGIN on are ALSA's own.
        message += error < 0 && -error < SND_ERROR_BEGIN ? std::system_category().message(-error)
                                                         : std::string(snd_strerror(error));
        message += ")";
    }
    CFluidMessageLog::Instance().Add(std::move(message));
}

// Guards the count and the saved functions, and makes a second capture wait until the hooks are in
// place.
std::mutex g_captureMutex;
int g_captures = 0;
std::array<fluid_log_function_t, kFluidLevels.size()> g_previousFluidLog{};

// Must not run twice in a row: the second run would save OnFluidLog as the previous function, and
// RemoveHooks() would then put it back.
void InstallHooks() {
    for (std::size_t index = 0; index < kFluidLevels.size(); ++index) {
        g_previousFluidLog[index] =
            fluid_set_log_function(kFluidLevels[index], OnFluidLog, nullptr);
    }
    snd_lib_error_set_handler(OnAlsaError);
}

void RemoveHooks() {
    for (std::size_t index = 0; index < kFluidLevels.size(); ++index) {
        fluid_set_log_function(kFluidLevels[index], g_previousFluidLog[index], nullptr);
    }
    snd_lib_error_set_handler(nullptr);  // ALSA's own handler again
}

}  // namespace

CMessageCapture::CMessageCapture() {
    std::lock_guard lock(g_captureMutex);
    if (g_captures++ == 0) {
        InstallHooks();
    }
}

CMessageCapture::~CMessageCapture() {
    std::lock_guard lock(g_captureMutex);
    // Captures may overlap in any order: with two alive, the first to end leaves the count at 1
    // and the hooks in place.
    if (--g_captures == 0) {
        RemoveHooks();
    }
}

}  // namespace vorlane
