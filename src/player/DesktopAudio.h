#pragma once

#include "player/FluidHandles.h"

namespace vorlane {

// Settings for one desktop audio output at the synthesizer's sample rate.
// Throws CPlayerError when FluidSynth cannot make settings.
CSettingsPtr DesktopAudioSettings(double sampleRate);

// Starts FluidSynth's audio thread on the desktop's sound: PulseAudio first
// (PipeWire serves it too), then ALSA. The thread calls `render` for every
// block. Throws CPlayerError "No audio output could be started: ..." with what
// FluidSynth and ALSA said about each attempt. May wait as long as a sound
// server takes to answer (libpulse gives up after 30 s).
CDriverPtr StartDesktopAudio(fluid_settings_t* settings, fluid_audio_func_t render, void* data);

}  // namespace vorlane
