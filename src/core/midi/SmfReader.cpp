/*
 * Splits the bytes of a MIDI file into chunks and walks a track chunk event by event, without
 * copying or altering them. ReadChunk bounds a chunk to the bytes present, and a CTrackReader
 * built on it hands out one event per Next(), which reads the delta-time, then the status, then
 * the data. These steps move a local position and commit it to m_at only once the event is whole.
 * Whatever ends the walk goes through Stop, which latches the reason and the place.
 */
#include "core/midi/SmfReader.h"

#include <algorithm>

#include "core/midi/MidiFileError.h"

namespace vorlane::smf {

namespace {

constexpr std::size_t kChunkHeaderSize = 8;
constexpr int kMaxNumberBytes = 4;

// Program change and channel pressure carry one data byte, the others two.
std::size_t ChannelDataLength(std::uint8_t status) {
    // The mask joins 0xC0 to 0xCF and 0xD0 to 0xDF: 0xD5 & 0xE0 is 0xC0, so one byte, while 0xE5 &
    // 0xE0 is 0xE0, so two.
    return (status & 0xE0) == 0xC0 ? 1 : 2;
}

// MIDI time code quarter frame and song select carry one data byte, song
// position two; the other system common and all real-time messages none.
std::size_t SystemDataLength(std::uint8_t status) {
    switch (status) {
        case 0xF1:
        case 0xF3:
            return 1;
        case 0xF2:
            return 2;
        default:
            return 0;
    }
}

bool IsChunkType(std::string_view type) {
    // A byte of 0x80 or more fails whether char is signed (negative, below 0x20) or not (above
    // 0x7E).
    return std::all_of(type.begin(), type.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

}  // namespace

bool HasMidiHeaderMark(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 4 &&
           std::string_view(reinterpret_cast<const char*>(bytes.data()), 4) == "MThd";
}

void RequireMidiHeaderMark(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) {
        throw CMidiFileError("the file is empty");
    }
    if (!HasMidiHeaderMark(bytes)) {
        throw CMidiFileError("this is not a MIDI file: it does not start with an MThd header");
    }
}

// Big-endian. Both bytes must lie within `bytes`: the indexing checks nothing.
std::uint16_t ReadU16(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint16_t>((bytes[offset] << 8) | bytes[offset + 1]);
}

std::uint32_t ReadU32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return (std::uint32_t{bytes[offset]} << 24) | (std::uint32_t{bytes[offset + 1]} << 16) |
           (std::uint32_t{bytes[offset + 2]} << 8) | std::uint32_t{bytes[offset + 3]};
}

// Big-endian over three bytes: 07 A1 20 gives 500000. The event must satisfy IsTempo(), which
// guarantees that the three bytes are there.
std::uint32_t TempoOf(std::span<const std::uint8_t> bytes, const CEvent& event) {
    const std::size_t at = event.dataOffset;
    return (std::uint32_t{bytes[at]} << 16) | (std::uint32_t{bytes[at + 1]} << 8) | bytes[at + 2];
}

std::optional<CChunk> ReadChunk(std::span<const std::uint8_t> bytes, std::size_t offset) {
    // The first test keeps the unsigned subtraction in the second from wrapping round.
    if (offset > bytes.size() || bytes.size() - offset < kChunkHeaderSize) {
        return std::nullopt;
    }
    CChunk chunk;
    chunk.offset = offset;
    chunk.type = std::string_view(reinterpret_cast<const char*>(bytes.data() + offset), 4);
    if (!IsChunkType(chunk.type)) {
        return std::nullopt;
    }
    chunk.declaredLength = ReadU32(bytes, offset + 4);
    chunk.dataBegin = offset + kChunkHeaderSize;
    const std::size_t remaining = bytes.size() - chunk.dataBegin;
    // A length of 100 with 40 bytes left ends the chunk after those 40, and IsCutOff() then tells.
    // dataEnd is at least 8 past `offset`, so a walk from chunk to chunk always moves on.
    chunk.dataEnd = chunk.dataBegin + std::min<std::size_t>(chunk.declaredLength, remaining);
    return chunk;
}

CChunk WholeTrack(std::span<const std::uint8_t> events) {
    CChunk chunk;
    chunk.declaredLength = static_cast<std::uint32_t>(events.size());
    chunk.dataEnd = events.size();
    // Views a literal, not `events`; dataBegin stays 0.
    chunk.type = "MTrk";
    return chunk;
}

CTrackReader::CTrackReader(std::span<const std::uint8_t> bytes, const CChunk& track)
    : m_bytes(bytes) {
    m_at.pos = track.dataBegin;
    m_at.limit = track.dataEnd;
}

CTrackReader::CTrackReader(std::span<const std::uint8_t> bytes, const SPosition& position)
    : m_bytes(bytes), m_at(position) {}

// Returns none so that Next can pass it straight on; the other callers ignore the result.
std::optional<CEvent> CTrackReader::Stop(ETrackEnd why, std::size_t offset) {
    m_at.stopped = true;
    m_at.end = why;
    m_at.endOffset = offset;
    return std::nullopt;
}

// Seven bits per byte, highest first, the top bit meaning that more follow: 81 48 gives 1 * 128 +
// 72 = 200. Running out of bytes is reported at the event's start, a number that is too long at
// its own first byte.
std::optional<std::uint32_t> CTrackReader::ReadNumber(std::size_t& pos, std::size_t eventOffset) {
    const std::size_t start = pos;
    std::uint32_t value = 0;
    for (int i = 0; i < kMaxNumberBytes; ++i) {
        if (pos >= m_at.limit) {
            Stop(ETrackEnd::CutOff, eventOffset);
            return std::nullopt;
        }
        const std::uint8_t byte = m_bytes[pos++];
        value = (value << 7) | (byte & 0x7F);
        if ((byte & 0x80) == 0) {
            return value;
        }
    }
    Stop(ETrackEnd::LongNumber, start);
    return std::nullopt;
}

std::optional<CEvent> CTrackReader::Next() {
    if (m_at.stopped) {
        return std::nullopt;
    }
    // Running out here, between two events, is a plain end of chunk; once a delta-time has begun
    // it counts as cut off.
    if (m_at.pos >= m_at.limit) {
        return Stop(ETrackEnd::EndOfChunk, m_at.pos);
    }
    CEvent event;
    event.offset = m_at.pos;
    std::size_t pos = m_at.pos;
    const auto delta = ReadNumber(pos, event.offset);
    // Leaving here keeps m_at.pos and m_at.tick after the last whole event.
    if (!delta || !ReadStatus(event, pos) || !ReadData(event, pos)) {
        return std::nullopt;
    }
    event.delta = *delta;
    event.end = pos;
    m_at.tick += event.delta;
    event.tick = m_at.tick;
    m_at.pos = pos;
    // The end-of-track event is still returned; the call after it gives none.
    if (event.IsMeta() && event.metaType == kEndOfTrackType) {
        Stop(ETrackEnd::EndOfTrackEvent, pos);
    }
    return event;
}

// The status byte at `pos`, or the running status when a data byte is there.
bool CTrackReader::ReadStatus(CEvent& event, std::size_t& pos) {
    if (pos >= m_at.limit) {
        Stop(ETrackEnd::CutOff, event.offset);
        return false;
    }
    event.bodyOffset = pos;
    const std::uint8_t first = m_bytes[pos];
    if (first >= 0x80) {
        event.status = first;
        ++pos;
        return true;
    }
    // 0 stands for no status yet, as a real one is at least 0x80.
    if (m_at.runningStatus == 0) {
        Stop(ETrackEnd::NoStatus, pos);
        return false;
    }
    event.status = m_at.runningStatus;
    event.runningStatus = true;
    return true;
}

// Reads the event's data from `pos`, after its status byte; false when the walk stops here.
bool CTrackReader::ReadData(CEvent& event, std::size_t& pos) {
    if (event.IsMeta() || event.IsSysEx()) {
        return ReadSized(event, pos);
    }
    event.dataLength =
        event.IsChannel() ? ChannelDataLength(event.status) : SystemDataLength(event.status);
    // `pos` is at most the limit here, since ReadStatus found a byte before stepping over it, so
    // the subtraction can't wrap.
    if (m_at.limit - pos < event.dataLength) {
        Stop(ETrackEnd::CutOff, event.offset);
        return false;
    }
    // Set only by a channel message whose data is all there; meta, sysex and system messages never
    // reach this assignment.
    if (event.IsChannel()) {
        m_at.runningStatus = event.status;
    }
    event.dataOffset = pos;
    pos += event.dataLength;
    return true;
}

// A meta or sysex event: its type (meta only), a length, then that many bytes.
bool CTrackReader::ReadSized(CEvent& event, std::size_t& pos) {
    if (event.IsMeta()) {
        if (pos >= m_at.limit) {
            Stop(ETrackEnd::CutOff, event.offset);
            return false;
        }
        event.metaType = m_bytes[pos++];
    }
    const auto length = ReadNumber(pos, event.offset);
    if (!length) {
        return false;
    }
    // Compared with what is left rather than by adding to `pos`, so a huge length can't overflow.
    if (m_at.limit - pos < *length) {
        Stop(ETrackEnd::CutOff, event.offset);
        return false;
    }
    event.dataLength = *length;
    event.dataOffset = pos;
    pos += event.dataLength;
    return true;
}

}  // namespace vorlane::smf
