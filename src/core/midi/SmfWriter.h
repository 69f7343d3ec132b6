#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/midi/SmfReader.h"

// Writing the copy of a Standard MIDI File that the synthesizer gets: chunks,
// and track events read by the walk, each at its tick.
namespace vorlane::smf {

// Writes a track's events one after the other, at non-decreasing ticks, in the
// form FluidSynth 2.3.1 reads: it takes every status byte, meta and sysex too,
// as running status, so a status byte is written wherever the last one written
// differs from the event's.
class CTrackWriter {
  public:
    // Appends to `out`.
    explicit CTrackWriter(std::vector<std::uint8_t>& out) : m_bytes(out) {}

    // An event as the walk read it from `bytes`, at its own tick. Its delta-time
    // is copied as written when nothing was left out before it.
    void Write(std::span<const std::uint8_t> bytes, const CEvent& event);
    // A meta event of the writer's own at `tick`.
    void WriteMeta(std::uint64_t tick, std::uint8_t type, std::span<const std::uint8_t> data);
    // The next event under running status gets its status byte written: the
    // event that set it was left out, or belongs to another track. So whether a
    // status byte is written never depends on the statuses' values, and a rip
    // changes none of the copy's bytes but statuses.
    void ForgetStatus() { m_writtenStatus = 0; }

  private:
    void WritePause(std::uint64_t tick);

    std::vector<std::uint8_t>& m_bytes;
    std::uint64_t m_tick = 0;
    std::uint8_t m_writtenStatus = 0;
};

// A variable-length number (a delta-time or a length), at most 0x0FFFFFFF.
void AppendNumber(std::vector<std::uint8_t>& out, std::uint32_t value);

void AppendHeader(std::vector<std::uint8_t>& out, std::uint16_t format, std::uint16_t tracks,
                  std::uint16_t division);
// The header's track count, once the tracks are written.
void SetTrackCount(std::vector<std::uint8_t>& out, std::uint16_t tracks);
// A track chunk's header, its length left open; returns where the chunk starts.
std::size_t BeginTrack(std::vector<std::uint8_t>& out);
// Sets the length of the track chunk that starts at `chunk` to what follows it.
void EndTrack(std::vector<std::uint8_t>& out, std::size_t chunk);

}  // namespace vorlane::smf
