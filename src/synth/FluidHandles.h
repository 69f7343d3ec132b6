#pragma once

#include <fluidsynth.h>

#include <memory>

namespace vorlane {

// Deletes each FluidSynth object with its own function, so the handles can live
// in unique_ptrs and the teardown order is the order of the members.
struct CFluidDeleter {
    void operator()(fluid_settings_t* settings) const { delete_fluid_settings(settings); }
    void operator()(fluid_synth_t* synth) const { delete_fluid_synth(synth); }
    void operator()(fluid_midi_event_t* event) const { delete_fluid_midi_event(event); }
};

using CSettingsPtr = std::unique_ptr<fluid_settings_t, CFluidDeleter>;
using CSynthPtr = std::unique_ptr<fluid_synth_t, CFluidDeleter>;
using CMidiEventPtr = std::unique_ptr<fluid_midi_event_t, CFluidDeleter>;

}  // namespace vorlane
