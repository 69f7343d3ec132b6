#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/midi/MidiStatus.h"

// The one walk through a Standard MIDI File's chunks and track events, shared by
// the channel rip and the check before playing so both read a file alike.
namespace vorlane::smf {

bool HasMidiHeaderMark(std::span<const std::uint8_t> bytes);
// Throws CMidiFileError unless the bytes start with "MThd" (an empty file too).
void RequireMidiHeaderMark(std::span<const std::uint8_t> bytes);

std::uint16_t ReadU16(std::span<const std::uint8_t> bytes, std::size_t offset);
std::uint32_t ReadU32(std::span<const std::uint8_t> bytes, std::size_t offset);

// A chunk: 4-byte type, 4-byte big-endian length, data.
struct CChunk {
    std::size_t offset = 0;            // of the type
    std::uint32_t declaredLength = 0;  // as the file says
    std::size_t dataBegin = 0;
    std::size_t dataEnd = 0;  // cut at the end of the bytes
    std::string_view type;    // 4 characters, viewing the bytes

    bool IsCutOff() const { return dataEnd - dataBegin < declaredLength; }
};

// The chunk whose header starts at `offset`; none when fewer than 8 bytes remain
// or when its type is not 4 printable ASCII characters (bytes that are no chunk,
// such as a sequencer's trailer: past them no length can be trusted).
// The next chunk starts at dataEnd.
std::optional<CChunk> ReadChunk(std::span<const std::uint8_t> bytes, std::size_t offset);

// Calls `visit` with each "MTrk" chunk of the file, in order, walking chunk by
// chunk from the start; chunks of other types are passed over, and bytes that
// are no chunk end the walk.
template <typename Visit>
void ForEachTrack(std::span<const std::uint8_t> bytes, Visit&& visit) {
    for (auto chunk = ReadChunk(bytes, 0); chunk; chunk = ReadChunk(bytes, chunk->dataEnd)) {
        if (chunk->type == "MTrk") {
            visit(*chunk);
        }
    }
}

// A chunk of track events over the whole of `events`, such as a track built in memory.
CChunk WholeTrack(std::span<const std::uint8_t> events);

struct CEvent {
    std::size_t offset = 0;      // first byte of the delta-time
    std::size_t bodyOffset = 0;  // status byte, or first data byte under running status
    std::size_t dataOffset = 0;  // channel data, or the payload of a meta or sysex event
    std::size_t dataLength = 0;
    std::size_t end = 0;  // one past the last byte
    std::uint32_t delta = 0;
    std::uint64_t tick = 0;      // absolute, from the start of the track
    std::uint8_t status = 0;     // as written, or the running status
    std::uint8_t metaType = 0;   // meta events only
    bool runningStatus = false;  // no status byte written

    bool IsMeta() const { return status == kMetaStatus; }
    bool IsSysEx() const { return status == kSysExStatus || status == kEscapeStatus; }
    bool IsChannel() const { return status < 0xF0; }
    // System common (0xF1 to 0xF6) and real-time (0xF8 to 0xFE) messages: they
    // belong on a MIDI cable, not in a file, but some files hold them.
    bool IsSystemMessage() const { return status > 0xF0 && !IsMeta() && !IsSysEx(); }
    // A set-tempo meta event whose data holds a tempo (3 bytes).
    bool IsTempo() const { return IsMeta() && metaType == kSetTempoType && dataLength == 3; }
};

// The microseconds per quarter note of a tempo event (IsTempo()) of `bytes`.
std::uint32_t TempoOf(std::span<const std::uint8_t> bytes, const CEvent& event);

enum class ETrackEnd {
    EndOfTrackEvent,  // the end-of-track meta event: later bytes are not events
    EndOfChunk,       // the chunk ran out between events (no end-of-track event)
    CutOff,           // an event runs past the end of the chunk
    LongNumber,       // a variable-length number of more than 4 bytes
    NoStatus,         // a data byte with no status before it in the track
};

// Walks the events of one track chunk. Running status starts empty in each track
// and carries over meta and sysex events, as many files in the wild expect.
// System messages are events too, with their MIDI data lengths (0xF1 and 0xF3
// one byte, 0xF2 two, the others none); they leave running status as it was.
// MIDI 1.0 lets real-time bytes keep it on a cable and has system common ones
// cancel it; in a file both are noise that a player skips as if absent, and
// cancelling would end the track at the next note written under running status.
// The walk stops at the end-of-track event or where the track breaks.
class CTrackReader {
  public:
    // Where a walk stands: with the same bytes, enough to go on from there.
    struct SPosition {
        std::size_t pos = 0;
        std::size_t limit = 0;
        std::size_t endOffset = 0;
        std::uint64_t tick = 0;
        std::uint8_t runningStatus = 0;
        bool stopped = false;
        ETrackEnd end = ETrackEnd::EndOfChunk;
    };

    CTrackReader(std::span<const std::uint8_t> bytes, const CChunk& track);
    // Goes on where a reader over the same bytes stood (Position()).
    CTrackReader(std::span<const std::uint8_t> bytes, const SPosition& position);

    // The next whole event, or none once the walk has stopped (see End()).
    std::optional<CEvent> Next();

    ETrackEnd End() const { return m_at.end; }
    // Where the walk stopped: for CutOff the event's first byte, otherwise the
    // byte at fault (or the end of the walk).
    std::size_t EndOffset() const { return m_at.endOffset; }
    const SPosition& Position() const { return m_at; }

  private:
    std::optional<CEvent> Stop(ETrackEnd why, std::size_t offset);
    std::optional<std::uint32_t> ReadNumber(std::size_t& pos, std::size_t eventOffset);
    bool ReadStatus(CEvent& event, std::size_t& pos);
    bool ReadData(CEvent& event, std::size_t& pos);
    bool ReadSized(CEvent& event, std::size_t& pos);

    std::span<const std::uint8_t> m_bytes;
    SPosition m_at;
};

}  // namespace vorlane::smf
