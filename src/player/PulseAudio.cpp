#include <pulse/error.h>
#include <pulse/simple.h>

#include <cstdint>
#include <memory>
#include <string>

#include "player/DesktopAudio.h"
#include "player/PlayerError.h"

namespace vorlane {

namespace {

// FluidSynth's own PulseAudio driver keeps a single block queued in the
// server: at its default 64 frames the client wakes 690 times a second, and
// at any block size a busy machine that holds the thread up for longer than
// one block makes the sound drop out. Here the server holds several blocks
// (186 ms) while the thread still wakes once a block, and a Drop throws the
// queued sound away at once, so that Stop is heard at once however much is
// queued.
constexpr std::size_t kQueuedBlocks = 8;
constexpr std::size_t kChannels = 2;
constexpr std::size_t kBlockBytes = kStreamBlockFrames * kChannels * sizeof(float);

std::string Reason(int error) {
    return pa_strerror(error);  // a fixed text of libpulse's, safe on any thread
}

struct CStreamFree {
    void operator()(pa_simple* stream) const { pa_simple_free(stream); }
};
using CStreamPtr = std::unique_ptr<pa_simple, CStreamFree>;

class CPulseStream final : public CSoundStream {
  public:
    explicit CPulseStream(CStreamPtr stream) : m_stream(std::move(stream)) {}

    void Write(std::span<const float> interleaved) override {
        int error = 0;
        if (pa_simple_write(m_stream.get(), interleaved.data(), interleaved.size_bytes(), &error) <
            0) {
            throw CPlayerError(
                "the sound server closed the connection (PulseAudio: " + Reason(error) + ").");
        }
    }
    double QueuedSeconds() override {
        // From the timing the server sends on its own; no round trip.
        int error = 0;
        const pa_usec_t queued = pa_simple_get_latency(m_stream.get(), &error);
        if (queued != static_cast<pa_usec_t>(-1)) {
            m_queuedSeconds = static_cast<double>(queued) / 1e6;
        }
        return m_queuedSeconds;
    }
    // A failure of these changes nothing: the stream is written again or closed next.
    void Drop() override {
        int error = 0;
        pa_simple_flush(m_stream.get(), &error);
        m_queuedSeconds = 0.0;
    }
    void Drain() override {
        int error = 0;
        pa_simple_drain(m_stream.get(), &error);
    }

  private:
    CStreamPtr m_stream;
    double m_queuedSeconds = 0.0;
};

}  // namespace

std::unique_ptr<CSoundStream> OpenPulseStream(double sampleRate) {
    const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32NE, static_cast<std::uint32_t>(sampleRate),
                                      static_cast<std::uint8_t>(kChannels)};
    pa_buffer_attr buffer{};
    buffer.maxlength = static_cast<std::uint32_t>(-1);
    buffer.tlength = static_cast<std::uint32_t>(kQueuedBlocks * kBlockBytes);
    buffer.prebuf = static_cast<std::uint32_t>(kBlockBytes);  // sound starts with the first block
    buffer.minreq = static_cast<std::uint32_t>(kBlockBytes);
    buffer.fragsize = static_cast<std::uint32_t>(-1);
    int error = 0;
    CStreamPtr stream(pa_simple_new(nullptr, "Vorlane", PA_STREAM_PLAYBACK, nullptr,
                                    "MIDI playback", &sampleFormat, nullptr, &buffer, &error));
    if (!stream) {
        throw CPlayerError(Reason(error));
    }
    return std::make_unique<CPulseStream>(std::move(stream));
}

}  // namespace vorlane
