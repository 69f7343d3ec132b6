/*
 * Opens the output asked for, and the later calls act on whichever pointer that set. The desktop
 * output is PulseAudio, or ALSA once PulseAudio has thrown. With EAudioOutput::None no pointer is
 * set, and every call does nothing or gives 0.
 */
#include "player/AudioDevice.h"

#include <string>

#include "player/AlsaAudio.h"
#include "player/MediaPlayer.h"

namespace vorlane {

CAudioDevice::CAudioDevice(EAudioOutput kind, double sampleRate, fluid_audio_func_t render,
                           void* data) {
    switch (kind) {
        case EAudioOutput::Desktop:
            OpenDesktop(sampleRate, render, data);
            break;
        case EAudioOutput::Discard:
            m_discard = std::make_unique<CDiscardAudio>(sampleRate, render, data);
            break;
        case EAudioOutput::None:
            break;
    }
}

CAudioDevice::~CAudioDevice() {
    m_pulse.reset();
    m_driver.reset();  // joins the device thread, before its settings go
    m_discard.reset();
}

void CAudioDevice::OpenDesktop(double sampleRate, fluid_audio_func_t render, void* data) {
    std::string pulseFailure;
    try {
        // When this throws, m_pulse stays null, which is how the later calls tell that PulseAudio
        // is not in use.
        m_pulse = std::make_unique<CPulseAudio>(sampleRate, render, data);
        return;
    } catch (const CPlayerError& error) {
        pulseFailure = error.what();
    }
    try {
        m_settings = AlsaAudioSettings(sampleRate);
        m_driver = StartAlsaAudio(m_settings.get(), render, data);
    } catch (const CPlayerError& error) {
        // PulseAudio's reason was kept until here so that the error names both failures.
        throw CPlayerError("No audio output could be started: PulseAudio: " + pulseFailure +
                           "; ALSA: " + error.what() + ".");
    }
}

void CAudioDevice::Interrupt() {
    if (m_discard) {
        m_discard->Interrupt();
    }
}

double CAudioDevice::QueuedSeconds() const {
    // A queue is measured for PulseAudio alone; through ALSA or the discarding output the answer
    // is 0.
    return m_pulse ? m_pulse->QueuedSeconds() : 0.0;
}

void CAudioDevice::PlayOutOnClose() {
    if (m_pulse) {
        m_pulse->PlayOutOnClose();
    }
}

}  // namespace vorlane
