#pragma once

#include "player/FluidHandles.h"

namespace vorlane {

// Starts FluidSynth's audio thread on the desktop's sound: PulseAudio first
// (PipeWire serves it too), then ALSA. The thread calls `render` for every
// block. Throws CPlayerError "No audio output could be started: ..." with what
// FluidSynth and ALSA said about each attempt.
CDriverPtr StartDesktopAudio(fluid_settings_t* settings, fluid_audio_func_t render, void* data);

}  // namespace vorlane
