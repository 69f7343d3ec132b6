#pragma once

#include <filesystem>

#include "synth/FluidHandles.h"
#include "synth/SoundFontLocator.h"

namespace vorlane {

// The settings and the SoundFont every synthesizer of the program is made
// with, whether it plays through the desktop or renders into a file.

// FluidSynth's settings with the program's choices. `polyphony` 0: FluidSynth's
// default number of voices. Throws CSynthError.
CSettingsPtr MakeSettings(int polyphony);

// `requested`, or when it is empty the first General MIDI SoundFont that
// `search` finds. Throws CSynthError, saying what to install, when there is none.
std::filesystem::path ChooseSoundFont(const std::filesystem::path& requested,
                                      const CSoundFontSearch& search);

// A synthesizer made with `settings`, the SoundFont loaded into it. They are
// made one at a time in the process: FluidSynth fills tables that every
// synthesizer shares when it makes the first one, and lets a second thread go
// on before it has finished; its SoundFonts share a cache. Throws CSynthError
// with FluidSynth's own words.
CSynthPtr MakeSynthesizer(fluid_settings_t* settings, const std::filesystem::path& soundFont);

}  // namespace vorlane
