#include "player/AudioDevice.h"

#include "player/DesktopAudio.h"

namespace vorlane {

CAudioDevice::CAudioDevice(EAudioOutput kind, double sampleRate, fluid_audio_func_t render,
                           void* data) {
    switch (kind) {
        case EAudioOutput::Desktop:
            m_settings = DesktopAudioSettings(sampleRate);
            m_driver = StartDesktopAudio(m_settings.get(), render, data);
            break;
        case EAudioOutput::Discard:
            m_discard = std::make_unique<CDiscardAudio>(sampleRate, render, data);
            break;
        case EAudioOutput::None:
            break;
    }
}

CAudioDevice::~CAudioDevice() {
    m_driver.reset();  // joins the device thread, before its settings go
    m_discard.reset();
}

void CAudioDevice::Interrupt() {
    if (m_discard) {
        m_discard->Interrupt();
    }
}

}  // namespace vorlane
