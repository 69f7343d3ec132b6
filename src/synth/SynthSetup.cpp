#include "synth/SynthSetup.h"

#include <mutex>
#include <optional>
#include <string>

#include "synth/MessageCapture.h"
#include "synth/SoundFontLocator.h"
#include "synth/SynthError.h"

namespace vorlane {

namespace {

std::mutex g_makingSynthesizers;

[[noreturn]] void ThrowLoadError(const std::filesystem::path& soundFont,
                                 const std::string& reason) {
    throw CSynthError("The SoundFont \"" + soundFont.string() +
                      "\" could not be loaded: " + reason);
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

}  // namespace

CSettingsPtr MakeSettings(int polyphony) {
    const CMessageCapture said;
    CSettingsPtr settings(new_fluid_settings());
    if (!settings) {
        throw CSynthError("FluidSynth could not set itself up: " + said.Text("it gave no reason."));
    }
    // Samples load as instruments are chosen: a large SoundFont then loads in a
    // fraction of the time and memory.
    fluid_settings_setint(settings.get(), "synth.dynamic-sample-loading", 1);
    // Pinning tens of megabytes in memory is not worth a warning when it fails.
    fluid_settings_setint(settings.get(), "synth.lock-memory", 0);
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

CSynthPtr MakeSynthesizer(fluid_settings_t* settings, const std::filesystem::path& soundFont) {
    const std::lock_guard lock(g_makingSynthesizers);
    const CMessageCapture said;
    CSynthPtr synth(new_fluid_synth(settings));
    if (!synth) {
        throw CSynthError("FluidSynth could not make a synthesizer: " +
                          said.Text("it gave no reason."));
    }
    LoadSoundFont(synth.get(), soundFont);
    return synth;
}

}  // namespace vorlane
