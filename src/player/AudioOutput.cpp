#include "player/AudioOutput.h"

#include "player/DesktopAudio.h"

namespace vorlane {

void CAudioOutput::Start(EAudioOutput kind, fluid_settings_t* settings, double sampleRate,
                         fluid_audio_func_t render, void* data) {
    Stop();
    switch (kind) {
        case EAudioOutput::Desktop:
            m_driver = StartDesktopAudio(settings, render, data);
            break;
        case EAudioOutput::Discard:
            m_discard = std::make_unique<CDiscardAudio>(sampleRate, render, data);
            break;
        case EAudioOutput::None:
            break;
    }
}

void CAudioOutput::Stop() {
    m_driver.reset();
    m_discard.reset();
}

void CAudioOutput::Interrupt() {
    if (m_discard) {
        m_discard->Interrupt();
    }
}

}  // namespace vorlane
