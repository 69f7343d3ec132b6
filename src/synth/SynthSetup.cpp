#include "synth/SynthSetup.h"

#include <optional>
#include <string>

#include "synth/MessageCapture.h"
#include "synth/SynthError.h"
#include "synth/SoundFontLocator.h"

namespace vorlane {

namespace {

[[noreturn]] void ThrowLoadError(const std::filesystem::path& soundFont,
                                 const std::string& reason) {
    throw CSynthError("The SoundFont \"" + soundFont.string() +
                       "\" could not be loaded: " + reason);
}

}  // namespace

CSettingsPtr MakeSettings(int polyphony) {
    const CMessageCapture said;
    CSettingsPtr settings(new_fluid_settings());
    if (!settings) {
        throw CSynthError("FluidSynth could not set itself up: " +
                           said.Text("it gave no reason."));
    }
    // Samples load as instruments are chosen: a large SoundFont then loads in a
    // fraction of the time and memory.
    fluid_settings_setint(settings.get(), "synth.dynamic-sample-loading", 1);
    // Pinning tens of megabytes in memory is not worth a warning when it fails.
    fluid_settings_setint(settings.get(), "synth.lock-memory", 0);
    // FluidSynth's player keeps time by the samples rendered, not by a timer
    // thread of its own: its events then reach the synthesizer inside the
    // rendering call, where the player's and the renderer's code can see them,
    // and a file renders as fast as the machine allows.
    fluid_settings_setstr(settings.get(), "player.timing-source", "sample");
    if (polyphony > 0) {
        fluid_settings_setint(settings.get(), "synth.polyphony", polyphony);
    }
    return settings;
}

std::filesystem::path ChooseSoundFont(const std::filesystem::path& requested,
                                      const CSoundFontSearch& search) {
    if (!requested.empty()) {
        return requested;
    }
    if (std::optional<std::filesystem::path> found = LocateSoundFont(search)) {
        return *found;
    }
    throw CSynthError(NoSoundFontMessage(search));
}

void LoadSoundFont(fluid_synth_t* synth, const std::filesystem::path& soundFont) {
    const CMessageCapture said;
    // Checked first: for what is no SoundFont, FluidSynth's last resort (the DLS
    // loader of libinstpatch) prints its complaints straight to the terminal.
    if (!fluid_is_soundfont(soundFont.c_str())) {
        ThrowLoadError(soundFont, said.Text("it is missing, unreadable or no SoundFont."));
    }
    if (fluid_synth_sfload(synth, soundFont.c_str(), 1) == FLUID_FAILED) {
        ThrowLoadError(soundFont, said.Text("FluidSynth gave no reason."));
    }
}

}  // namespace vorlane
