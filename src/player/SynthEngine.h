#pragma once

#include <filesystem>
#include <future>

#include "synth/FluidHandles.h"
#include "synth/SoundFontLocator.h"

namespace vorlane {

// FluidSynth's settings and the synthesizer with its General MIDI SoundFont.
// The synthesizer and the SoundFont load on a thread of their own, started at
// construction, so that a slow SoundFont never holds up the GUI: only what
// needs sound waits for it.
class CSynthEngine {
  public:
    // `soundFont` empty: the desktop's General MIDI SoundFont, wherever it is.
    // `polyphony` 0: FluidSynth's default number of voices.
    // Throws CPlayerError when FluidSynth cannot even make its settings.
    CSynthEngine(std::filesystem::path soundFont, int polyphony);
    ~CSynthEngine();
    CSynthEngine(const CSynthEngine&) = delete;
    CSynthEngine& operator=(const CSynthEngine&) = delete;

    fluid_settings_t* Settings() const { return m_settings.get(); }
    double SampleRate() const;

    // Waits for the load. Throws CPlayerError, again on every call, when no
    // SoundFont was found or it could not be loaded.
    fluid_synth_t* Synth() const;

  private:
    void Load(const std::filesystem::path& soundFont, const CSoundFontSearch& search);

    CSettingsPtr m_settings;
    CSynthPtr m_synth;  // set by the loading thread before m_loaded is ready
    std::shared_future<void> m_loaded;
};

}  // namespace vorlane
