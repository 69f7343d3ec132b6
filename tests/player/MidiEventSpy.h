#pragma once

// Sees every MIDI event the player hands to the synthesizer: a test program
// linked with -Wl,--wrap=fluid_synth_handle_midi_event (vorlane_midi_spy in
// this folder's CMakeLists.txt) gets each call of the player's first.

#include <functional>

struct CMidiEventInfo {
    int type = 0;     // status without channel: 0x80 note-off, 0x90 note-on, 0xB0, 0xC0, ...
    int channel = 0;  // 0..15
    int param1 = 0;   // key, controller, program, or the 14-bit pitch bend
    int param2 = 0;   // velocity or controller value
};
using MidiEventObserver = std::function<void(const CMidiEventInfo&)>;

// While it lives, `observer` sees every event, on the rendering thread, before
// the synthesizer gets it. One at a time.
class CMidiEventSpy {
  public:
    explicit CMidiEventSpy(MidiEventObserver observer);
    ~CMidiEventSpy();
    CMidiEventSpy(const CMidiEventSpy&) = delete;
    CMidiEventSpy& operator=(const CMidiEventSpy&) = delete;
};
