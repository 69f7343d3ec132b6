#include "player/AlsaAudio.h"

#include <string>

#include "player/FluidMessageLog.h"
#include "player/MediaPlayer.h"

namespace vorlane {

namespace {

// 1024 frames (23 ms at 44.1 kHz) a block, rather than FluidSynth's 64: the
// thread wakes 43 times a second instead of 690. The synthesizer keeps its
// own 64-frame steps inside each block, so MIDI timing is as fine as before.
constexpr int kPeriodFrames = 1024;
// Four blocks in the device's buffer (93 ms): what a busy machine may hold
// the thread up for. Closing the device drops them, so Stop is heard after
// the block being written, whatever the buffer holds.
constexpr int kPeriods = 4;

}  // namespace

CSettingsPtr AlsaAudioSettings(double sampleRate) {
    const CFluidMessageLog::Mark mark = CFluidMessageLog::Instance().Now();
    CSettingsPtr settings(new_fluid_settings());
    if (!settings) {
        throw CPlayerError("FluidSynth could not set up an audio output: " +
                           CFluidMessageLog::Instance().Since(mark));
    }
    fluid_settings_setnum(settings.get(), "synth.sample-rate", sampleRate);
    fluid_settings_setint(settings.get(), "audio.period-size", kPeriodFrames);
    fluid_settings_setint(settings.get(), "audio.periods", kPeriods);
    fluid_settings_setstr(settings.get(), "audio.driver", "alsa");
    return settings;
}

CDriverPtr StartAlsaAudio(fluid_settings_t* settings, fluid_audio_func_t render, void* data) {
    const CFluidMessageLog::Mark mark = CFluidMessageLog::Instance().Now();
    CDriverPtr driver(new_fluid_audio_driver2(settings, render, data));
    if (!driver) {
        const std::string reason = CFluidMessageLog::Instance().Since(mark);
        throw CPlayerError(reason.empty() ? std::string("it did not start") : reason);
    }
    return driver;
}

}  // namespace vorlane
