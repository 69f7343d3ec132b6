#pragma once

#include <fluidsynth.h>

namespace vorlane {

// Renders the synthesizer's reverb and chorus tails away into a scratch buffer,
// so the next block that reaches the output is silent. For use when no voice
// sounds any more (after All Sound Off) and nothing else renders meanwhile.
//
// All Sound Off ends the voices at once, but the effects ring on: 40 dB down
// only after ~400 ms, 60 dB after ~800 ms. FluidSynth 2.3.1 has no call that
// empties them (a system reset only releases the notes and leaves a residue),
// while rendering a second of silence takes a few milliseconds.
void DrainEffects(fluid_synth_t* synth);

}  // namespace vorlane
