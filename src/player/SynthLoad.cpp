#include "player/SynthLoad.h"

#include <sys/resource.h>
#include <unistd.h>

#include <system_error>
#include <thread>

#include "player/PlayerError.h"
#include "synth/SynthError.h"
#include "synth/SynthSetup.h"

namespace vorlane {

namespace {

constexpr int kLoadNiceness = 10;

}  // namespace

CSynthLoad::CSynthLoad(int polyphony) : m_settings(MakeSettings(polyphony)) {}

CSynthLoad::~CSynthLoad() {
    m_synth.reset();  // before the settings it was made from
}

std::shared_ptr<CSynthLoad> CSynthLoad::Start(const std::filesystem::path& soundFont,
                                              int polyphony) {
    std::shared_ptr<CSynthLoad> load(new CSynthLoad(polyphony));
    // The search reads the environment, here on the thread that makes the
    // player rather than on a thread of ours.
    std::filesystem::path chosen;
    try {
        chosen = ChooseSoundFont(soundFont, DesktopSoundFontSearch());
    } catch (const CSynthError& error) {
        std::lock_guard lock(load->m_mutex);
        load->m_failure = error.what();
        load->m_done = true;
        return load;
    }
    try {
        std::thread([load, chosen = std::move(chosen)] { load->Load(chosen); }).detach();
    } catch (const std::system_error& error) {
        throw CPlayerError(
            "No thread could be started to load the SoundFont: " + error.code().message() + ".");
    }
    return load;
}

double CSynthLoad::SampleRate() const {
    double rate = 44100.0;
    fluid_settings_getnum(m_settings.get(), "synth.sample-rate", &rate);
    return rate;
}

fluid_synth_t* CSynthLoad::Wait() const {
    std::unique_lock lock(m_mutex);
    m_loaded.wait(lock, [this] { return m_done; });
    if (!m_failure.empty()) {
        throw CSynthError(m_failure);
    }
    return m_synth.get();
}

void CSynthLoad::Load(const std::filesystem::path& soundFont) {
    // Below the window in priority (Linux gives each thread its own nice
    // value): where cores are few or busy, the dialog shows first and the
    // SoundFont follows.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kLoadNiceness);
    CSynthPtr synth;
    std::string failure;
    try {
        synth = MakeSynthesizer(m_settings.get(), soundFont);
    } catch (const CSynthError& error) {
        failure = error.what();
    }
    std::lock_guard lock(m_mutex);
    m_synth = std::move(synth);
    m_failure = std::move(failure);
    m_done = true;
    m_loaded.notify_all();
}

}  // namespace vorlane
