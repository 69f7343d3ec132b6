/*
 * Feeds the tracks of a prepared MIDI piece to a FluidSynth synthesizer, paced by the caller's
 * clock. The constructor reads one event ahead on each track; SendUntil turns the clock into a
 * tick and passes the events due by then to Send. A tempo event goes on to SetTempo, which moves
 * the origin that later conversions count from, so times must be passed in rising order.
 */
#include "render/PieceSequencer.h"

#include <cmath>

namespace vorlane {

namespace {

constexpr std::uint8_t kSysExEnd = 0xF7;
constexpr std::size_t kDivisionAt = 12;  // in the header chunk
constexpr std::uint32_t kDefaultTempo = 500000;
constexpr double kMillisecondsPerSecond = 1000.0;

}  // namespace

CPieceSequencer::CPieceSequencer(const CPlayableMidi& piece, fluid_synth_t* synth)
    : m_piece(piece), m_synth(synth), m_division(smf::ReadU16(piece.bytes, kDivisionAt)) {
    smf::ForEachTrack(piece.bytes, [this](const smf::CChunk& chunk) {
        STrack& track = m_tracks.emplace_back(STrack{smf::CTrackReader(m_piece.bytes, chunk), {}});
        track.next = track.reader.Next();
    });
    // Until the piece sets a tempo: at 480 ticks a quarter, 500000 gives about 1.04 ms a tick, so
    // 10 ms is 9.6 ticks and rounds to tick 10.
    SetTempo(kDefaultTempo);
}

bool CPieceSequencer::SendUntil(std::int64_t msec, const std::function<bool()>& stop) {
    m_msec = msec;
    // As FluidSynth rounds it, without its overflow of a 32-bit tick.
    const double ticks =
        static_cast<double>(msec - m_startMsec) / static_cast<double>(m_msPerTick) + 0.5;
    constexpr double kLast = 0x1p62;  // far past any tick, and within 64 bits
    m_tick = m_startTick + static_cast<std::int64_t>(std::min(ticks, kLast));
    for (STrack& track : m_tracks) {
        // m_tick stays fixed through the loop, so a tempo event sent here changes only what the
        // next call reaches.
        while (track.next && static_cast<std::int64_t>(track.next->tick) <= m_tick) {
            if (stop && stop()) {
                // The unsent event stays in track.next, so Done() remains false.
                return false;
            }
            Send(*track.next);
            track.next = track.reader.Next();
        }
    }
    return true;
}

bool CPieceSequencer::Done() const {
    for (const STrack& track : m_tracks) {
        if (track.next) {
            return false;
        }
    }
    return true;
}

// FluidSynth's player starts its clock again at each tempo change, from the
// time and tick it has reached, not from the tempo event's own tick.
void CPieceSequencer::SetTempo(std::uint32_t microsecondsPerQuarter) {
    if (m_division == 0) {
        return;
    }
    m_msPerTick = static_cast<float>(microsecondsPerQuarter) / static_cast<float>(m_division) /
                  static_cast<float>(kMillisecondsPerSecond);
    // Ticks already counted keep their old rate: with 250000 set at 1000 ms and tick 960, 1010 ms
    // is tick 960 + 19.
    m_startMsec = m_msec;
    m_startTick = m_tick;
}

// As fluid_synth_handle_midi_event() takes FluidSynth's player's events;
// texts and other meta events sound nothing.
void CPieceSequencer::Send(const smf::CEvent& event) {
    const std::uint8_t* data = m_piece.bytes.data() + event.dataOffset;
    if (event.IsMeta()) {
        if (event.metaType == smf::kSetTempoType && event.dataLength == 3) {
            // Big-endian: 07 A1 20 is 500000.
            SetTempo((std::uint32_t{data[0]} << 16) | (std::uint32_t{data[1]} << 8) | data[2]);
        }
        return;
    }
    if (event.status == smf::kSysExStatus) {
        // FluidSynth wants the message without its closing F7: 7E 7F 09 01 F7 goes out as 4 bytes.
        const std::size_t length =
            event.dataLength - (event.dataLength > 0 && data[event.dataLength - 1] == kSysExEnd);
        if (length > 0) {
            fluid_synth_sysex(m_synth, reinterpret_cast<const char*>(data),
                              static_cast<int>(length), nullptr, nullptr, nullptr, 0);
        }
        return;
    }
    if (!event.IsChannel()) {
        return;
    }
    const int channel = event.status & 0x0F;
    // A missing data byte counts as 0, rather than reading into whatever follows the event.
    const int first = event.dataLength > 0 ? data[0] : 0;
    const int second = event.dataLength > 1 ? data[1] : 0;
    switch (event.status & 0xF0) {
        case 0x80:
            fluid_synth_noteoff(m_synth, channel, first);
            break;
        case 0x90:
            // FluidSynth takes velocity 0 as a note-off.
            fluid_synth_noteon(m_synth, channel, first, second);
            break;
        case 0xA0:
            fluid_synth_key_pressure(m_synth, channel, first, second);
            break;
        case 0xB0:
            fluid_synth_cc(m_synth, channel, first, second);
            break;
        case 0xC0:
            fluid_synth_program_change(m_synth, channel, first);
            break;
        case 0xD0:
            fluid_synth_channel_pressure(m_synth, channel, first);
            break;
        default:  // 0xE0
            // Low seven bits first: 00 40 gives 8192, the centre.
            fluid_synth_pitch_bend(m_synth, channel, first | (second << 7));
            break;
    }
}

}  // namespace vorlane
