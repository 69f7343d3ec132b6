#include <alsa/asoundlib.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>

#include "player/DesktopAudio.h"
#include "player/PlayerError.h"
#include "synth/MessageCapture.h"

namespace vorlane {

namespace {

constexpr unsigned kChannels = 2;
// Four blocks in the device's buffer (93 ms): what a busy machine may hold the
// writing thread up for. A Drop throws them away, so Stop is heard after the
// block being written, whatever the buffer holds.
constexpr unsigned kBufferMicroseconds = 93'000;

// snd_strerror() gives a system error's text through strerror(), which is
// not safe on the threads this runs on.
std::string Reason(long error) {
    const auto code = static_cast<int>(error);
    return code < 0 && -code < SND_ERROR_BEGIN ? std::system_category().message(-code)
                                               : std::string(snd_strerror(code));
}

// ALSA prints its complaints (no card, no such device) straight to the
// terminal. On a thread that captures messages they go into the error text
// instead; elsewhere they are printed as ALSA prints them.
__attribute__((format(printf, 5, 6))) void OnAlsaError(const char* file, int line,
                                                       const char* function, int error,
                                                       const char* format, ...) {
    std::array<char, 512> text{};
    va_list arguments;
    va_start(arguments, format);
    // The analyzer of clang 14 does not see va_start on this target's va_list.
    // NOLINTNEXTLINE(clang-analyzer-valist.Uninitialized)
    std::vsnprintf(text.data(), text.size(), format, arguments);
    va_end(arguments);
    std::string message = text.data();
    if (error != 0) {
        message += " (" + Reason(error) + ")";
    }
    if (!CMessageCapture::Add(message)) {
        std::fprintf(stderr, "ALSA lib %s:%i:(%s) %s\n", file, line, function, message.c_str());
    }
}

std::once_flag g_errorHandlerSet;

struct CPcmClose {
    void operator()(snd_pcm_t* pcm) const { snd_pcm_close(pcm); }
};
using CPcmPtr = std::unique_ptr<snd_pcm_t, CPcmClose>;

class CAlsaStream final : public CSoundStream {
  public:
    CAlsaStream(CPcmPtr pcm, double sampleRate) : m_pcm(std::move(pcm)), m_rate(sampleRate) {}

    void Write(std::span<const float> interleaved) override {
        for (std::size_t done = 0; done < interleaved.size();) {
            const snd_pcm_sframes_t written = snd_pcm_writei(
                m_pcm.get(), interleaved.data() + done, (interleaved.size() - done) / kChannels);
            if (written >= 0) {
                done += static_cast<std::size_t>(written) * kChannels;
            } else if (snd_pcm_recover(m_pcm.get(), static_cast<int>(written), 1) < 0) {
                // An underrun or a suspend recovers; a device unplugged does not.
                throw CPlayerError("the sound device stopped working (ALSA: " + Reason(written) +
                                   ").");
            }
        }
    }
    double QueuedSeconds() override {
        snd_pcm_sframes_t frames = 0;
        if (snd_pcm_delay(m_pcm.get(), &frames) == 0) {
            m_queuedSeconds = static_cast<double>(std::max<snd_pcm_sframes_t>(frames, 0)) / m_rate;
        }
        return m_queuedSeconds;
    }
    // A failure of these changes nothing: the device is written again or closed next.
    void Drop() override {
        snd_pcm_drop(m_pcm.get());
        snd_pcm_prepare(m_pcm.get());
        m_queuedSeconds = 0.0;
    }
    void Drain() override { snd_pcm_drain(m_pcm.get()); }

  private:
    CPcmPtr m_pcm;
    const double m_rate;
    double m_queuedSeconds = 0.0;
};

}  // namespace

std::unique_ptr<CSoundStream> OpenAlsaStream(double sampleRate, const char* device) {
    std::call_once(g_errorHandlerSet, [] { snd_lib_error_set_handler(OnAlsaError); });
    const CMessageCapture said;
    snd_pcm_t* opened = nullptr;
    int error = snd_pcm_open(&opened, device, SND_PCM_STREAM_PLAYBACK, 0);
    CPcmPtr pcm(opened);
    if (error >= 0) {
        error = snd_pcm_set_params(pcm.get(), SND_PCM_FORMAT_FLOAT, SND_PCM_ACCESS_RW_INTERLEAVED,
                                   kChannels, static_cast<unsigned>(sampleRate), 1,
                                   kBufferMicroseconds);
    }
    if (error < 0) {
        // ALSA's first word is the one that tells what is missing ("cannot find card '0'").
        const std::string first = said.First();
        throw CPlayerError((first.empty() ? "" : first + ": ") + Reason(error));
    }
    return std::make_unique<CAlsaStream>(std::move(pcm), sampleRate);
}

}  // namespace vorlane
