#pragma once

#include <cstddef>
#include <memory>
#include <span>

namespace vorlane {

// One playback stream of the desktop's sound, written block by block from one
// thread: the part of the desktop's output (PlayThroughDesktop) that differs
// between PulseAudio and ALSA.
class CSoundStream {
  public:
    // Closes the stream. What is still queued is dropped unless drained.
    virtual ~CSoundStream() = default;

    // Waits while the stream holds all it wants. Throws CPlayerError, saying
    // why in a clause that ends with a full stop, when the stream has failed.
    virtual void Write(std::span<const float> interleaved) = 0;
    // How long what has been written takes to be heard, as last measured.
    virtual double QueuedSeconds() = 0;
    // Throws away what is queued: the next write is heard at once.
    virtual void Drop() = 0;
    // Waits until what is queued has been heard.
    virtual void Drain() = 0;
};

// Frames written at a time: 23 ms at 44.1 kHz. The writing thread wakes once
// a block, which is where a sound client spends most of its CPU.
inline constexpr std::size_t kStreamBlockFrames = 1024;

// A stereo stream of floats to the desktop's PulseAudio server. Throws
// CPlayerError with the server's reason when none opens; may wait as long as
// the server takes to answer (libpulse gives up after 30 s).
std::unique_ptr<CSoundStream> OpenPulseStream(double sampleRate);

// A stereo stream of floats to an ALSA device, for desktops without a sound
// server. Throws CPlayerError with what ALSA said when none opens.
std::unique_ptr<CSoundStream> OpenAlsaStream(double sampleRate, const char* device = "default");

}  // namespace vorlane
