#pragma once

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "synth/FluidHandles.h"

namespace vorlane {

// FluidSynth's settings and the synthesizer with its General MIDI SoundFont,
// loaded on a thread of their own, started at once, at a lower priority than
// the window's, so that a slow SoundFont never holds up the dialog: only what
// needs sound waits for it. The thread shares what it loads: whoever goes
// while it loads (the player, the program) leaves it to finish and free it.
class CSynthLoad {
  public:
    // `soundFont` empty: the desktop's General MIDI SoundFont, wherever it is.
    // `polyphony` 0: FluidSynth's default number of voices. Throws CSynthError
    // when FluidSynth cannot even make its settings, CPlayerError when no
    // thread can be started.
    static std::shared_ptr<CSynthLoad> Start(const std::filesystem::path& soundFont, int polyphony);
    CSynthLoad(const CSynthLoad&) = delete;
    CSynthLoad& operator=(const CSynthLoad&) = delete;
    ~CSynthLoad();

    double SampleRate() const;
    // Waits for the load. Throws CSynthError, again on every call, when no
    // SoundFont was found or it could not be loaded.
    fluid_synth_t* Wait() const;

  private:
    explicit CSynthLoad(int polyphony);
    void Load(const std::filesystem::path& soundFont);

    CSettingsPtr m_settings;  // first: the synthesizer goes before it
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_loaded;
    bool m_done = false;
    std::string m_failure;
    CSynthPtr m_synth;
};

}  // namespace vorlane
