#pragma once

#include <memory>

#include "player/DiscardAudio.h"
#include "player/FluidHandles.h"

namespace vorlane {

// Where the sound goes.
enum class EAudioOutput {
    Desktop,  // the desktop's sound server or card, opened at each Play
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

    // The discarding output stops calling back, as a vanished device would.
    void Interrupt();

  private:
    // A device's own settings: nothing is shared with another device that
    // opens or closes at the same time. Deleted after the driver.
    CSettingsPtr m_settings;
    CDriverPtr m_driver;
    std::unique_ptr<CDiscardAudio> m_discard;
};

}  // namespace vorlane
