#pragma once

// Sound devices for the tests, given to the player through its one seam
// (CFluidPlayerOptions::audioDevice): none needs a sound card.

#include <memory>
#include <string>
#include <vector>

#include "player/AudioDevice.h"

namespace vorlane::test {

struct COfflineState;
struct CPacedState;

// Devices whose sound the test asks for on its own thread, block by block as a
// sound card would, so that what is rendered is exact and the same every run.
// A device is open from its Play until the player ends the Play; when none is
// open the test gets silence.
class COfflineAudio {
  public:
    COfflineAudio();
    ~COfflineAudio();
    COfflineAudio(const COfflineAudio&) = delete;
    COfflineAudio& operator=(const COfflineAudio&) = delete;

    PlayOnDevice Factory();
    // The next `frames` frames of the device open now, left and right
    // interleaved, asked for in FluidSynth's 64-frame blocks.
    std::vector<float> Render(std::size_t frames);
    std::vector<float> RenderMs(double ms);
    double SampleRate() const;
    // How long its devices say their sound takes to be heard, as a sound server
    // or ALSA says; 0 unless set.
    void SetQueuedSeconds(double seconds);
    // The blocks so far after which the player told its device to drop what it
    // held, for the sound to change at once (a jump, a channel muted).
    int Drops() const;

  private:
    std::shared_ptr<COfflineState> m_state;
};

// Devices with a thread of their own that asks for sound at the pace of a
// sound card and throws it away: the live path (an audio thread rendering
// while commands come in) on a machine without sound. They fail as sound
// servers do.
class CPacedAudio {
  public:
    CPacedAudio();
    ~CPacedAudio();
    CPacedAudio(const CPacedAudio&) = delete;
    CPacedAudio& operator=(const CPacedAudio&) = delete;

    PlayOnDevice Factory();
    // Every open device fails, as when its sound server goes away: "the test's
    // sound device has vanished."
    void Vanish();
    // While true, every device blocks before its next block, as every stream
    // does while its sound server is stopped (SIGSTOP).
    void Stall(bool stalled);
    // The devices opened from now on fail to open, saying `why`; "" opens them again.
    void RefuseToOpen(const std::string& why);
    // The devices that exist: made for a Play, and whose thread has not ended.
    int Existing() const;

  private:
    std::shared_ptr<CPacedState> m_state;
};

}  // namespace vorlane::test
