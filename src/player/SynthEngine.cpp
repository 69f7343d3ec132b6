#include "player/SynthEngine.h"

#include <sys/resource.h>
#include <unistd.h>

#include <string>

#include "player/FluidMessageLog.h"
#include "player/MediaPlayer.h"
#include "player/SoundFontLocator.h"

namespace vorlane {

namespace {

constexpr int kLoadNiceness = 10;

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

[[noreturn]] void ThrowLoadError(const std::filesystem::path& soundFont,
                                 const std::string& reason) {
    throw CPlayerError("The SoundFont \"" + soundFont.string() +
                       "\" could not be loaded: " + reason);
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

}  // namespace

CSynthEngine::CSynthEngine(std::filesystem::path soundFont, int polyphony)
    : m_settings(MakeSettings(polyphony)) {
    // The search reads the environment, here on the thread that makes the
    // engine rather than on a thread of ours.
    m_loaded = std::async(std::launch::async, &CSynthEngine::Load, this, std::move(soundFont),
                          DesktopSoundFontSearch());
}

CSynthEngine::~CSynthEngine() {
    // A SoundFont cannot be abandoned half loaded: wait, then delete the synth
    // before the settings it was made from.
    m_loaded.wait();
    m_synth.reset();
}

double CSynthEngine::SampleRate() const {
    double rate = 44100.0;
    fluid_settings_getnum(m_settings.get(), "synth.sample-rate", &rate);
    return rate;
}

fluid_synth_t* CSynthEngine::Synth() const {
    m_loaded.get();
    return m_synth.get();
}

void CSynthEngine::Load(const std::filesystem::path& soundFont, const CSoundFontSearch& search) {
    // Below the window in priority (Linux gives each thread its own nice
    // value): where cores are few or busy, the dialog shows first and the
    // SoundFont follows.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kLoadNiceness);
    const std::filesystem::path chosen = ChooseSoundFont(soundFont, search);
    const CFluidMessageLog::Mark mark = CFluidMessageLog::Instance().Now();
    CSynthPtr synth(new_fluid_synth(m_settings.get()));
    if (!synth) {
        throw CPlayerError("FluidSynth could not make a synthesizer: " +
                           CFluidMessageLog::Instance().Since(mark));
    }
    LoadSoundFont(synth.get(), chosen);
    m_synth = std::move(synth);
}

}  // namespace vorlane
