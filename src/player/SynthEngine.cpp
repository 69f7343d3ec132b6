#include "player/SynthEngine.h"

#include <sys/resource.h>
#include <unistd.h>

#include <string>

#include "synth/MessageCapture.h"
#include "synth/SynthError.h"
#include "synth/SynthSetup.h"

namespace vorlane {

namespace {

constexpr int kLoadNiceness = 10;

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
    const CMessageCapture said;
    CSynthPtr synth(new_fluid_synth(m_settings.get()));
    if (!synth) {
        throw CSynthError("FluidSynth could not make a synthesizer: " +
                          said.Text("it gave no reason."));
    }
    LoadSoundFont(synth.get(), chosen);
    m_synth = std::move(synth);
}

}  // namespace vorlane
