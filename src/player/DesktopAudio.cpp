#include "player/DesktopAudio.h"

#include <atomic>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "player/AudioDevice.h"
#include "player/PlayerError.h"

namespace vorlane {

namespace {

// The desktop's sound device: a stream to the PulseAudio server, or to ALSA
// where there is none, written by a thread of its own.
class CDesktopAudio final : public CAudioDevice {
  public:
    CDesktopAudio() = default;
    ~CDesktopAudio() override;
    CDesktopAudio(const CDesktopAudio&) = delete;
    CDesktopAudio& operator=(const CDesktopAudio&) = delete;

    void Start(CAudioSource& source, double sampleRate) override;
    void PlayOutOnClose() override { m_playOut = true; }
    double QueuedSeconds() const override { return m_queuedSeconds; }

  private:
    void Run(CAudioSource& source);

    std::unique_ptr<CSoundStream> m_stream;  // closed last, whatever failed before
    std::atomic<bool> m_running{true};
    std::atomic<bool> m_playOut{false};
    std::atomic<double> m_queuedSeconds{0.0};
    std::thread m_thread;
};

std::unique_ptr<CSoundStream> OpenStream(double sampleRate) {
    std::string pulseFailure;
    try {
        return OpenPulseStream(sampleRate);
    } catch (const CPlayerError& error) {
        pulseFailure = error.what();
    }
    try {
        return OpenAlsaStream(sampleRate);
    } catch (const CPlayerError& error) {
        throw CPlayerError("PulseAudio: " + pulseFailure + "; ALSA: " + error.what());
    }
}

void CDesktopAudio::Start(CAudioSource& source, double sampleRate) {
    m_stream = OpenStream(sampleRate);
    try {
        m_thread = std::thread(&CDesktopAudio::Run, this, std::ref(source));
    } catch (const std::system_error& error) {
        throw CPlayerError("no thread could be started to write the sound: " +
                           error.code().message());
    }
}

CDesktopAudio::~CDesktopAudio() {
    m_running = false;
    if (m_thread.joinable()) {
        m_thread.join();  // its last write may wait as long as a stalled server does
    }
    if (m_stream) {
        if (m_playOut) {
            m_stream->Drain();
        } else {
            m_stream->Drop();  // Stop is heard once the block being written is done
        }
    }
}

void CDesktopAudio::Run(CAudioSource& source) {
    std::vector<float> block(kStreamBlockFrames * 2);
    while (m_running) {
        const bool jumped = source.Render(block);
        try {
            if (jumped) {
                m_stream->Drop();
            }
            m_stream->Write(block);
            m_queuedSeconds = m_stream->QueuedSeconds();
        } catch (const CPlayerError& error) {
            source.Fail(error.what());
            return;
        }
    }
}

}  // namespace

std::unique_ptr<CAudioDevice> MakeDesktopAudio() {
    return std::make_unique<CDesktopAudio>();
}

}  // namespace vorlane
