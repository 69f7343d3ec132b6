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

// Loads the SoundFont into the synthesizer. Throws CSynthError with
// FluidSynth's own words when it cannot.
void LoadSoundFont(fluid_synth_t* synth, const std::filesystem::path& soundFont);

}  // namespace vorlane
