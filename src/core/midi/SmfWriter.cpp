/*
 * Builds a MIDI file in one growing byte vector. The order is AppendHeader, then for each track
 * BeginTrack, its events through a CTrackWriter on the same vector, and EndTrack, and last
 * SetTrackCount. Lengths and the count are patched in afterwards, found by index because the
 * vector may move as it grows. The writer remembers the tick and status it last wrote, and from
 * these decides whether an event's own bytes will do.
 */
#include "core/midi/SmfWriter.h"

namespace vorlane::smf {

namespace {

constexpr std::uint32_t kMaxNumber = 0x0FFFFFFF;  // what 4 bytes of a variable-length number hold
constexpr std::uint8_t kMarkerType = 0x06;

constexpr std::size_t kChunkHeaderSize = 8;
// 4 bytes of type, 4 of length and 2 of format come first, so the header must open the vector.
constexpr std::size_t kTrackCountAt = 10;

void AppendU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void AppendU16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void SetU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        out[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    }
}

}  // namespace

void CTrackWriter::Write(std::span<const std::uint8_t> bytes, const CEvent& event) {
    // Equal when the last event written is the one just before in the track. If an event at tick
    // 10 was left out between ticks 0 and 30, the delta of 20 doesn't match 30 - 0, and a pause of
    // 30 is written instead.
    if (event.tick - m_tick == event.delta) {
        m_bytes.insert(m_bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(event.offset),
                       bytes.begin() + static_cast<std::ptrdiff_t>(event.bodyOffset));
        m_tick = event.tick;
    } else {
        WritePause(event.tick);
    }
    // Must follow the pause, whose markers change m_writtenStatus. An event with its own status
    // byte needs nothing here, as its body starts with it.
    if (event.runningStatus && m_writtenStatus != event.status) {
        m_bytes.push_back(event.status);
    }
    m_bytes.insert(m_bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(event.bodyOffset),
                   bytes.begin() + static_cast<std::ptrdiff_t>(event.end));
    m_writtenStatus = event.status;
}

void CTrackWriter::WriteMeta(std::uint64_t tick, std::uint8_t type,
                             std::span<const std::uint8_t> data) {
    WritePause(tick);
    m_bytes.insert(m_bytes.end(), {kMetaStatus, type});
    AppendNumber(m_bytes, static_cast<std::uint32_t>(data.size()));
    m_bytes.insert(m_bytes.end(), data.begin(), data.end());
    m_writtenStatus = kMetaStatus;
}

// The delta-time up to `tick`. A pause longer than a number holds (events left
// out between two far apart) is bridged by empty markers, which FluidSynth
// passes over while it adds up their delta-times.
void CTrackWriter::WritePause(std::uint64_t tick) {
    std::uint64_t pause = tick - m_tick;
    // A pause of 0x10000000 becomes a marker after 0x0FFFFFFF ticks and a last delta-time of 1.
    while (pause > kMaxNumber) {
        AppendNumber(m_bytes, kMaxNumber);
        m_bytes.insert(m_bytes.end(), {kMetaStatus, kMarkerType, 0x00});
        m_writtenStatus = kMetaStatus;
        pause -= kMaxNumber;
    }
    AppendNumber(m_bytes, static_cast<std::uint32_t>(pause));
    m_tick = tick;
}

// Groups of 7 bits are gathered lowest first and written highest first, all but the last with the
// top bit set: 200 gives 81 48. The loop runs once even for 0, which takes one byte. Four groups
// hold 28 bits, hence the limit on `value`.
void AppendNumber(std::vector<std::uint8_t>& out, std::uint32_t value) {
    std::uint8_t groups[4];
    int count = 0;
    do {
        groups[count++] = value & 0x7F;
        value >>= 7;
    } while (value != 0);
    while (count > 1) {
        out.push_back(groups[--count] | 0x80);
    }
    out.push_back(groups[0]);
}

// FluidSynth reads exactly 6 header bytes, so extra ones the format allows are left out.
void AppendHeader(std::vector<std::uint8_t>& out, std::uint16_t format, std::uint16_t tracks,
                  std::uint16_t division) {
    out.insert(out.end(), {'M', 'T', 'h', 'd'});
    AppendU32(out, 6);
    AppendU16(out, format);
    AppendU16(out, tracks);
    AppendU16(out, division);
}

void SetTrackCount(std::vector<std::uint8_t>& out, std::uint16_t tracks) {
    out[kTrackCountAt] = static_cast<std::uint8_t>(tracks >> 8);
    out[kTrackCountAt + 1] = static_cast<std::uint8_t>(tracks);
}

std::size_t BeginTrack(std::vector<std::uint8_t>& out) {
    const std::size_t chunk = out.size();
    out.insert(out.end(), {'M', 'T', 'r', 'k', 0, 0, 0, 0});
    return chunk;
}

// Call it before anything else is appended, since all bytes up to the end of `out` are counted as
// this track's.
void EndTrack(std::vector<std::uint8_t>& out, std::size_t chunk) {
    SetU32(out, chunk + 4, static_cast<std::uint32_t>(out.size() - chunk - kChunkHeaderSize));
}

}  // namespace vorlane::smf
