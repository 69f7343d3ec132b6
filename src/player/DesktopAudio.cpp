#include "player/DesktopAudio.h"

#include <array>
#include <string>

#include "player/FluidMessageLog.h"
#include "player/MediaPlayer.h"

namespace vorlane {

namespace {

// 1024 frames (23 ms at 44.1 kHz) a block. FluidSynth's default of 64 frames
// makes the PulseAudio client wake 690 times a second, which costs more CPU
// than the synthesis itself; at 1024 it wakes 43 times, while what is queued
// in the server when Stop comes is still only one block. The synthesizer
// keeps its own 64-frame steps inside each block, so MIDI timing is as fine
// as before.
constexpr int kPeriodFrames = 1024;
// ALSA's buffer: two blocks, one playing while the next is written.
constexpr int kPeriods = 2;

}  // namespace

CSettingsPtr DesktopAudioSettings(double sampleRate) {
    const CFluidMessageLog::Mark mark = CFluidMessageLog::Instance().Now();
    CSettingsPtr settings(new_fluid_settings());
    if (!settings) {
        throw CPlayerError("FluidSynth could not set up an audio output: " +
                           CFluidMessageLog::Instance().Since(mark));
    }
    fluid_settings_setnum(settings.get(), "synth.sample-rate", sampleRate);
    fluid_settings_setint(settings.get(), "audio.period-size", kPeriodFrames);
    fluid_settings_setint(settings.get(), "audio.periods", kPeriods);
    // Else FluidSynth's PulseAudio driver passes the stream's role through the
    // process's environment (setenv) on the thread that opens it, while any
    // other thread may be reading the environment.
    fluid_settings_setstr(settings.get(), "audio.pulseaudio.media-role", "");
    return settings;
}

CDriverPtr StartDesktopAudio(fluid_settings_t* settings, fluid_audio_func_t render, void* data) {
    constexpr std::array kDrivers = {"pulseaudio", "alsa"};
    std::string failures;
    for (const char* name : kDrivers) {
        const CFluidMessageLog::Mark mark = CFluidMessageLog::Instance().Now();
        fluid_settings_setstr(settings, "audio.driver", name);
        CDriverPtr driver(new_fluid_audio_driver2(settings, render, data));
        if (driver) {
            return driver;
        }
        std::string reason = CFluidMessageLog::Instance().Since(mark);
        failures += (failures.empty() ? "" : "; ") + std::string(name) + ": " +
                    (reason.empty() ? "it did not start" : reason);
    }
    throw CPlayerError("No audio output could be started: " + failures + ".");
}

}  // namespace vorlane
