/*
 * Turns rendered blocks into clock time, clock time into ticks, and sends each track's events that
 * have come due to the synthesizer. Every track keeps a reader and its next unsent event. The
 * clock counts from an anchor (a time, a tick and a pace) that a tempo event or a jump sets anew.
 * File events and a jump's chase events end in the same Send, which notes held keys before it
 * applies the mutes, so that an unmuted channel can be struck again.
 */
#include "synth/PieceSequencer.h"

#include <algorithm>

#include "core/midi/MidiStatus.h"
#include "synth/MessageCapture.h"
#include "synth/SynthError.h"

namespace vorlane {

namespace {

constexpr std::uint8_t kSysExEnd = 0xF7;
constexpr std::uint32_t kDefaultTempo = 500000;
constexpr double kMillisecondsPerSecond = 1000.0;

}  // namespace

CPieceSequencer::CPieceSequencer(const CPlayableMidi& piece, fluid_synth_t* synth,
                                 double sampleRate)
    : m_piece(piece), m_synth(synth), m_sampleRate(sampleRate) {
    const CMessageCapture said;
    m_event.reset(new_fluid_midi_event());
    if (!m_event) {
        throw CSynthError(said.Text("FluidSynth could not make a MIDI event."));
    }
    // Each track is primed with its first event: SendUntil and Done look only at `next`, and an
    // empty one means the track is finished.
    smf::ForEachTrack(piece.bytes, [this](const smf::CChunk& chunk) {
        STrack& track = m_tracks.emplace_back(STrack{smf::CTrackReader(m_piece.bytes, chunk), {}});
        track.next = track.reader.Next();
    });
    SetTempo(kDefaultTempo);
}

bool CPieceSequencer::JumpTo(std::uint64_t tick, EHeldNotes held, const CutShort& cutShort) {
    // Asked for before anything changes: cut short here, the sequencer stays as it was. Cut short
    // in the chase below, it has already moved and only part of the chase is sent.
    std::optional<SJumpLanding> landing = m_piece.jumps.LandAt(m_piece.bytes, tick, cutShort);
    if (!landing) {
        return false;
    }
    m_tracks.clear();
    for (const smf::CTrackReader::SPosition& position : landing->tracks) {
        STrack& track =
            m_tracks.emplace_back(STrack{smf::CTrackReader(m_piece.bytes, position), {}});
        track.next = track.reader.Next();
    }
    // The clock starts again at the place, with the tempo in force there.
    m_block = 0;
    m_msec = 0;
    m_tick = static_cast<std::int64_t>(tick);
    // SetTempo anchors the clock at m_msec and m_tick, so both are set before it.
    SetTempo(m_piece.tempoMap.TempoBefore(tick));
    m_held = {};
    // Filled whether or not the notes are struck below, and for muted channels too, so that
    // SetMuted can strike them later.
    for (const SHeldNote& note : landing->held) {
        m_held[note.channel & 0x0F][note.key & 0x7F] = note.velocity;
    }
    for (const SChaseEvent& event : landing->chase) {
        if (cutShort && cutShort()) {
            return false;
        }
        Send(event);
    }
    if (held == EHeldNotes::Strike) {
        Strike(landing->held);
    }
    return true;
}

bool CPieceSequencer::Step(const CutShort& cutShort) {
    // The player's clock at the start of the block: whole milliseconds.
    const auto frames = static_cast<double>(m_block * kBlockFrames);
    // Counted even when the sending is cut short: the next Step then also sends what was left. At
    // 44100 Hz the first four blocks start at 0, 1, 2 and 4 ms (4.35 cut to 4).
    ++m_block;
    return SendUntil(static_cast<std::int64_t>(kMillisecondsPerSecond * frames / m_sampleRate),
                     cutShort);
}

bool CPieceSequencer::SendUntil(std::int64_t msec, const CutShort& cutShort) {
    m_msec = msec;
    // As FluidSynth rounds it, without its overflow of a 32-bit tick.
    const double ticks =
        static_cast<double>(msec - m_startMsec) / static_cast<double>(m_msPerTick) + 0.5;
    constexpr double kLast = 0x1p62;  // far past any tick, and within 64 bits
    // With 480 ticks a quarter at the default tempo a tick lasts about 1.04 ms, so 10 ms after the
    // anchor gives 9.6 + 0.5, tick 10. The cap comes before the cast, as a double too large for 64
    // bits has no defined conversion.
    m_tick = m_startTick + static_cast<std::int64_t>(std::min(ticks, kLast));
    for (STrack& track : m_tracks) {
        // A tempo event sent here changes the pace but not m_tick, so the later tracks have the
        // same limit in this block. `next` moves on only after its event is sent: a cut neither
        // loses nor repeats one.
        while (track.next && static_cast<std::int64_t>(track.next->tick) <= m_tick) {
            if (cutShort && cutShort()) {
                return false;
            }
            Send(*track.next);
            track.next = track.reader.Next();
        }
    }
    return true;
}

bool CPieceSequencer::Done() const {
    return std::none_of(m_tracks.begin(), m_tracks.end(),
                        [](const STrack& track) { return track.next.has_value(); });
}

// FluidSynth's player starts its clock again at each tempo change, from the
// time and tick it has reached, not from the tempo event's own tick.
void CPieceSequencer::SetTempo(std::uint32_t microsecondsPerQuarter) {
    const std::uint16_t division = m_piece.tempoMap.TicksPerQuarter();
    m_msPerTick = static_cast<float>(microsecondsPerQuarter) / static_cast<float>(division) /
                  static_cast<float>(kMillisecondsPerSecond);
    // A tempo event at tick 95, sent when the clock has reached tick 100, anchors at 100: the new
    // pace counts from there.
    m_startMsec = m_msec;
    m_startTick = m_tick;
}

// The events FluidSynth's player hands over; texts and other meta events sound nothing.
void CPieceSequencer::Send(const smf::CEvent& event) {
    if (event.IsTempo()) {
        SetTempo(smf::TempoOf(m_piece.bytes, event));
    } else if (event.status == smf::kSysExStatus || event.IsChannel()) {
        Send(CChaseLog::ChaseEventOf(event));
    }
}

void CPieceSequencer::Send(const SChaseEvent& event) {
    fluid_midi_event_t* carrier = m_event.get();
    const std::uint8_t* data = m_piece.bytes.data() + event.dataOffset;
    if (event.status == smf::kSysExStatus) {
        // As FluidSynth reads it from a file: without its closing byte.
        const std::size_t length =
            event.dataLength - (event.dataLength > 0 && data[event.dataLength - 1] == kSysExEnd);
        // The comparison subtracts 1 or 0: five bytes ending in 0xF7 leave four, and a lone 0xF7
        // leaves nothing to send.
        if (length > 0) {
            // The last argument, 0, tells FluidSynth that the event does not own the bytes: they
            // stay the piece's and are not freed with it.
            fluid_midi_event_set_sysex(carrier, const_cast<std::uint8_t*>(data),
                                       static_cast<int>(length), 0);
            fluid_synth_handle_midi_event(m_synth, carrier);
        }
        return;
    }
    // Comes before the mute test, so that notes passed over on a muted channel are still known as
    // held.
    Hold(event);
    const std::uint8_t kind = smf::KindOf(event.status);
    const int channel = smf::ChannelOf(event.status);
    const int first = event.dataLength > 0 ? data[0] : 0;
    const int second = event.dataLength > 1 ? data[1] : 0;
    // Note-offs and note-ons of velocity 0 still pass, so a note struck before the mute can end.
    if (kind == smf::kNoteOn && second > 0 && m_muted.test(static_cast<std::size_t>(channel))) {
        return;
    }
    fluid_midi_event_set_type(carrier, kind);
    fluid_midi_event_set_channel(carrier, channel);
    if (kind == smf::kPitchBend) {
        // Low seven bits first: data bytes 0x00 and 0x40 give 64 << 7 = 8192, the centre of the
        // wheel.
        fluid_midi_event_set_pitch(carrier, first | (second << 7));
    } else {
        // Key, controller or program; velocity, value or nothing.
        fluid_midi_event_set_key(carrier, first);
        fluid_midi_event_set_value(carrier, second);
    }
    fluid_synth_handle_midi_event(m_synth, carrier);
}

// Keeps what the piece holds: a note-on of a velocity above 0 holds its key,
// a note-off or one of velocity 0 lets it go.
void CPieceSequencer::Hold(const SChaseEvent& event) {
    const std::uint8_t kind = smf::KindOf(event.status);
    if ((kind != smf::kNoteOn && kind != smf::kNoteOff) || event.dataLength < 2) {
        return;
    }
    const std::uint8_t* data = m_piece.bytes.data() + event.dataOffset;
    // One velocity for each key: a second note-on replaces the first, and one note-off clears it.
    m_held[smf::ChannelOf(event.status)][data[0] & 0x7F] =
        kind == smf::kNoteOn ? static_cast<std::uint8_t>(data[1] & 0x7F) : 0;
}

void CPieceSequencer::SetMuted(CChannelSet channels) {
    // Muted before and not now: going from channels 3 and 8 to 8 alone leaves 3. m_muted is
    // replaced before Strike, which would otherwise still skip these channels.
    const CChannelSet heardAgain = m_muted & ~channels;
    m_muted = channels;
    std::vector<SHeldNote> held;
    for (std::uint8_t channel = 0; channel < 16; ++channel) {
        for (std::uint8_t key = 0; heardAgain.test(channel) && key < 128; ++key) {
            if (m_held[channel][key] > 0) {
                held.push_back({channel, key, m_held[channel][key]});
            }
        }
    }
    Strike(held);
}

void CPieceSequencer::Strike(const std::vector<SHeldNote>& notes) {
    fluid_midi_event_t* carrier = m_event.get();
    // The type is set once for all the notes. They go straight to the synthesizer and not through
    // Hold, since m_held has them already.
    fluid_midi_event_set_type(carrier, smf::kNoteOn);
    for (const SHeldNote& note : notes) {
        if (m_muted.test(note.channel)) {
            continue;
        }
        fluid_midi_event_set_channel(carrier, note.channel);
        fluid_midi_event_set_key(carrier, note.key);
        fluid_midi_event_set_velocity(carrier, note.velocity);
        fluid_synth_handle_midi_event(m_synth, carrier);
    }
}

}  // namespace vorlane
