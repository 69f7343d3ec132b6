#pragma once

#include <memory>

#include "player/DiscardAudio.h"
#include "player/FluidHandles.h"

namespace vorlane {

// Where the sound goes.
enum class EAudioOutput {
    Desktop,  // the desktop's sound server or card; started at the first Play
    None,     // nowhere: nothing renders unless CFluidPlayer::RenderOffline is called
    Discard,  // a thread of ours renders in real time and drops the sound (tests)
};

// The running audio output, if any: the one thing that calls the renderer from
// an audio thread. Stop() joins that thread.
class CAudioOutput {
  public:
    ~CAudioOutput() { Stop(); }

    // Throws CPlayerError when no output starts. EAudioOutput::None starts nothing.
    void Start(EAudioOutput kind, fluid_settings_t* settings, double sampleRate,
               fluid_audio_func_t render, void* data);
    void Stop();
    bool IsRunning() const { return m_driver || m_discard; }
    // The discarding output stops calling back, as a vanished device would.
    void Interrupt();

  private:
    CDriverPtr m_driver;
    std::unique_ptr<CDiscardAudio> m_discard;
};

}  // namespace vorlane
