#pragma once

#include <cstddef>
#include <memory>
#include <span>

#include "render/FileRenderer.h"

namespace vorlane {

// An audio file of 44.1 kHz stereo written as FluidSynth's own file renderer
// writes it (libsndfile, floats clipped into 16-bit samples for WAV and FLAC,
// Vorbis for Ogg), so that a render comes out as the fluidsynth command's,
// byte for byte. FluidSynth's renderer hands libsndfile each 64-frame block
// in a system call of its own, a fifth of a render's time; here the blocks
// gather into large writes.
class CAudioFile {
  public:
    // Creates or empties `target`. Throws CSynthError naming the target and why.
    CAudioFile(const SRenderTarget& target, EAudioFileType type, double sampleRate);
    ~CAudioFile();  // closes it, whatever was written
    CAudioFile(const CAudioFile&) = delete;
    CAudioFile& operator=(const CAudioFile&) = delete;

    // Room for the next `frames` frames, left and right interleaved, to be
    // filled before the next call. Throws CSynthError when a write fails.
    std::span<float> Next(std::size_t frames);
    // Writes out what is gathered and completes the file's header. Throws
    // CSynthError when it cannot.
    void Finish();

  private:
    struct CImpl;
    std::unique_ptr<CImpl> m_impl;
};

}  // namespace vorlane
