#pragma once

#include <memory>

#include "player/DiscardAudio.h"
#include "player/FluidHandles.h"
#include "player/PulseAudio.h"

namespace vorlane {

// Where the sound goes.
enum class EAudioOutput {
    Desktop,  // the desktop's PulseAudio (or PipeWire) server, else ALSA; opened at each Play
    None,     // nowhere: nothing renders unless CFluidPlayer::RenderOffline is called
    Discard,  // a thread of ours renders in real time and drops the sound (tests)
};

// One open audio output: a device thread that calls `render` for every block
// until the device is closed. Opening may wait for a sound server as long as
// the server takes to answer, and closing waits for the device thread, whose
// last write may wait as long: so both belong on a thread that can afford to
// wait (see CAudioSession).
class CAudioDevice {
  public:
    // Throws CPlayerError, with what the libraries said, when no output opens.
    // EAudioOutput::None opens nothing.
    CAudioDevice(EAudioOutput kind, double sampleRate, fluid_audio_func_t render, void* data);
    ~CAudioDevice();
    CAudioDevice(const CAudioDevice&) = delete;
    CAudioDevice& operator=(const CAudioDevice&) = delete;

    // The discarding output vanishes, as a device can.
    void Interrupt();
    // The sound queued in a PulseAudio server when the device closes is played
    // to its end instead of dropped (at the end of a piece).
    void PlayOutOnClose();
    // How long what has been rendered takes to be heard: the sound a PulseAudio
    // server holds; 0 for the other outputs.
    double QueuedSeconds() const;

  private:
    void OpenDesktop(double sampleRate, fluid_audio_func_t render, void* data);

    std::unique_ptr<CPulseAudio> m_pulse;
    // For ALSA: the device's own settings, so nothing is shared with another
    // device that opens or closes at the same time; deleted after the driver.
    CSettingsPtr m_settings;
    CDriverPtr m_driver;
    std::unique_ptr<CDiscardAudio> m_discard;
};

}  // namespace vorlane
