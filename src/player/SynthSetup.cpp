#include "player/SynthSetup.h"

#include <optional>
#include <string>

#include "player/FluidMessageLog.h"
#include "player/MediaPlayer.h"
#include "player/SoundFontLocator.h"

namespace vorlane {

namespace {

[[noreturn]] void ThrowLoadError(const std::filesystem::path& soundFont,
                                 const std::string& reason) {
    throw CPlayerError("The SoundFont \"" + soundFont.string() +
                       "\" could not be loaded: " + reason);
}

}  // namespace

CSettingsPtr MakeSettings(int polyphony) {
    const CFluidMessageLog::Mark mark = CFluidMessageLog::Instance().Now();
    CSettingsPtr settings(new_fluid_settings());
    if (!settings) {
        throw CPlayerError("FluidSynth could not set itself up: " +
                           CFluidMessageLog::Instance().Since(mark));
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
    throw CPlayerError(NoSoundFontMessage(search));
}

void LoadSoundFont(fluid_synth_t* synth, const std::filesystem::path& soundFont) {
    const CFluidMessageLog::Mark mark = CFluidMessageLog::Instance().Now();
    // Checked first: for what is no SoundFont, FluidSynth's last resort (the DLS
    // loader of libinstpatch) prints its complaints straight to the terminal.
    if (!fluid_is_soundfont(soundFont.c_str())) {
        const std::string said = CFluidMessageLog::Instance().Since(mark);
        ThrowLoadError(soundFont,
                       said.empty() ? "it is missing, unreadable or no SoundFont." : said);
    }
    if (fluid_synth_sfload(synth, soundFont.c_str(), 1) == FLUID_FAILED) {
        const std::string said = CFluidMessageLog::Instance().Since(mark);
        ThrowLoadError(soundFont, said.empty() ? "FluidSynth gave no reason." : said);
    }
}

}  // namespace vorlane
