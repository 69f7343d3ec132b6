#include "player/PulseAudio.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "player/FluidMessageLog.h"
#include "player/MediaPlayer.h"

namespace vorlane {

namespace {

// Frames rendered at a time: 23 ms at 44.1 kHz. The thread wakes once a
// block, which is where a client spends most of its CPU at small blocks.
constexpr std::size_t kBlockFrames = 1024;
// Blocks the server holds: what a busy machine may hold the thread up for.
constexpr std::size_t kQueuedBlocks = 8;
constexpr std::size_t kChannels = 2;
constexpr std::size_t kBlockBytes = kBlockFrames * kChannels * sizeof(float);

std::string Reason(int error) {
    return pa_strerror(error);  // a fixed text of libpulse's, safe on any thread
}

}  // namespace

CPulseAudio::CPulseAudio(double sampleRate, fluid_audio_func_t render, void* data) {
    const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32NE, static_cast<std::uint32_t>(sampleRate),
                                      static_cast<std::uint8_t>(kChannels)};
    pa_buffer_attr buffer{};
    buffer.maxlength = static_cast<std::uint32_t>(-1);
    buffer.tlength = static_cast<std::uint32_t>(kQueuedBlocks * kBlockBytes);
    buffer.prebuf = static_cast<std::uint32_t>(kBlockBytes);  // sound starts with the first block
    buffer.minreq = static_cast<std::uint32_t>(kBlockBytes);
    buffer.fragsize = static_cast<std::uint32_t>(-1);
    int error = 0;
    m_stream = pa_simple_new(nullptr, "Vorlane", PA_STREAM_PLAYBACK, nullptr, "MIDI playback",
                             &sampleFormat, nullptr, &buffer, &error);
    if (m_stream == nullptr) {
        throw CPlayerError("the PulseAudio server cannot be reached: " + Reason(error));
    }
    m_thread = std::thread(&CPulseAudio::Run, this, render, data);
}

CPulseAudio::~CPulseAudio() {
    m_running = false;
    m_thread.join();
    pa_simple_free(m_stream);
}

void CPulseAudio::Run(fluid_audio_func_t render, void* data) {
    std::vector<float> left(kBlockFrames);
    std::vector<float> right(kBlockFrames);
    std::vector<float> interleaved(kBlockFrames * kChannels);
    int error = 0;
    while (m_running) {
        // Zeroed, as FluidSynth's drivers hand them over.
        std::fill(left.begin(), left.end(), 0.0F);
        std::fill(right.begin(), right.end(), 0.0F);
        float* out[] = {left.data(), right.data()};
        render(data, static_cast<int>(kBlockFrames), 0, nullptr, static_cast<int>(kChannels), out);
        for (std::size_t frame = 0; frame < kBlockFrames; ++frame) {
            interleaved[2 * frame] = left[frame];
            interleaved[2 * frame + 1] = right[frame];
        }
        // Waits while the server holds all it wants.
        if (pa_simple_write(m_stream, interleaved.data(), kBlockBytes, &error) < 0) {
            // The thread ends, which tells whoever renders through it.
            CFluidMessageLog::Instance().Add("Writing to the PulseAudio server failed: " +
                                             Reason(error));
            return;
        }
        // From the timing the server sends on its own; no round trip.
        const pa_usec_t queued = pa_simple_get_latency(m_stream, &error);
        if (queued != static_cast<pa_usec_t>(-1)) {
            m_queuedUs = queued;
        }
    }
    // A failure here changes nothing: the stream is closed next either way.
    if (m_playOut) {
        pa_simple_drain(m_stream, &error);
    } else {
        pa_simple_flush(m_stream, &error);
    }
}

}  // namespace vorlane
