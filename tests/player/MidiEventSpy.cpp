#include "MidiEventSpy.h"

#include <fluidsynth.h>

#include <mutex>

namespace {

std::mutex g_mutex;
MidiEventObserver g_observer;

}  // namespace

CMidiEventSpy::CMidiEventSpy(MidiEventObserver observer) {
    std::lock_guard lock(g_mutex);
    g_observer = std::move(observer);
}

CMidiEventSpy::~CMidiEventSpy() {
    std::lock_guard lock(g_mutex);
    g_observer = nullptr;
}

// The names the linker's --wrap gives: the player's calls come here, and
// __real_ is FluidSynth's own function.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" int __real_fluid_synth_handle_midi_event(void* data, fluid_midi_event_t* event);

extern "C" int __wrap_fluid_synth_handle_midi_event(void* data, fluid_midi_event_t* event) {
    {
        std::lock_guard lock(g_mutex);
        if (g_observer) {
            g_observer({fluid_midi_event_get_type(event), fluid_midi_event_get_channel(event),
                        fluid_midi_event_get_key(event), fluid_midi_event_get_velocity(event)});
        }
    }
    return __real_fluid_synth_handle_midi_event(data, event);
}
// NOLINTEND(bugprone-reserved-identifier)
