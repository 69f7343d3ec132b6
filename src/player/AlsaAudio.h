#pragma once

#include "player/FluidHandles.h"

namespace vorlane {

// Settings for one ALSA output at the synthesizer's sample rate. Throws
// CPlayerError when FluidSynth cannot make settings.
CSettingsPtr AlsaAudioSettings(double sampleRate);

// Starts FluidSynth's ALSA driver on the default device, for desktops without
// a PulseAudio server: its thread calls `render` for every block. Throws
// CPlayerError with what FluidSynth and ALSA said. Deleting the driver joins
// its thread, whose last write may wait as long as the device does.
CDriverPtr StartAlsaAudio(fluid_settings_t* settings, fluid_audio_func_t render, void* data);

}  // namespace vorlane
