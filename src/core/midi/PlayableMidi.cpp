#include "core/midi/PlayableMidi.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "core/midi/MidiFileError.h"
#include "core/midi/PlayableTrack.h"
#include "core/midi/SmfReader.h"

namespace vorlane {

namespace {

constexpr std::size_t kHeaderDataSize = 6;
// FluidSynth 2.3.1 reads the track count into a signed byte: 128 and more play nothing.
constexpr std::uint16_t kMaxTracks = 127;

struct CHeader {
    std::uint16_t format = 0;
    std::uint16_t tracks = 0;
    std::uint16_t division = 0;
    std::size_t end = 0;  // where the first chunk after the header starts
};

CHeader ReadHeader(std::span<const std::uint8_t> file) {
    smf::RequireMidiHeaderMark(file);
    const auto chunk = smf::ReadChunk(file, 0);
    if (!chunk || chunk->dataEnd - chunk->dataBegin <
                      std::min<std::size_t>(chunk->declaredLength, kHeaderDataSize)) {
        throw CMidiFileError("the MThd header is cut off: the file has only " +
                             std::to_string(file.size()) + " bytes");
    }
    if (chunk->declaredLength < kHeaderDataSize) {
        throw CMidiFileError("the MThd header announces " + std::to_string(chunk->declaredLength) +
                             " bytes; it needs 6");
    }
    CHeader header;
    header.format = smf::ReadU16(file, chunk->dataBegin);
    header.tracks = smf::ReadU16(file, chunk->dataBegin + 2);
    header.division = smf::ReadU16(file, chunk->dataBegin + 4);
    header.end = chunk->dataEnd;
    if (header.format > 2) {
        throw CMidiFileError("the header names MIDI file format " + std::to_string(header.format) +
                             "; only formats 0, 1 and 2 exist");
    }
    if (header.tracks == 0) {
        throw CMidiFileError("the header announces no tracks: there is nothing to play");
    }
    if (header.tracks > kMaxTracks) {
        throw CMidiFileError("the file has " + std::to_string(header.tracks) +
                             " tracks: more than 127 tracks are not supported");
    }
    if (header.division & 0x8000) {
        throw CMidiFileError("SMPTE timing is not supported (the header gives frames per second)");
    }
    if (header.division == 0) {
        throw CMidiFileError("the header gives 0 ticks per quarter note");
    }
    return header;
}

void AppendU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void AppendU16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

// FluidSynth reads exactly 6 header bytes, so extra ones the format allows are left out.
void AppendHeader(std::vector<std::uint8_t>& out, const CHeader& header) {
    out.insert(out.end(), {'M', 'T', 'h', 'd'});
    AppendU32(out, kHeaderDataSize);
    AppendU16(out, header.format);
    AppendU16(out, header.tracks);
    AppendU16(out, header.division);
}

void AppendTrack(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& events) {
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    AppendU32(out, static_cast<std::uint32_t>(events.size()));
    out.insert(out.end(), events.begin(), events.end());
}

std::string Tracks(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " track" : " tracks");
}

bool IsChunkName(std::string_view type) {
    return std::all_of(type.begin(), type.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

// The next track chunk from `offset` on, skipping chunks of other types: the
// format allows them and FluidSynth fails on them, so the copy leaves them out.
smf::CChunk NextTrackChunk(std::span<const std::uint8_t> file, std::size_t& offset,
                           const CHeader& header, int number) {
    while (true) {
        const auto chunk = smf::ReadChunk(file, offset);
        const std::string holds = "the header announces " + Tracks(header.tracks) +
                                  " but the file holds " + std::to_string(number - 1);
        if (!chunk) {
            throw CMidiFileError(holds);
        }
        if (!IsChunkName(chunk->type)) {
            throw CMidiFileError(holds + ": the bytes at byte " + std::to_string(offset) +
                                 " are not a chunk");
        }
        offset = chunk->dataEnd;
        if (chunk->type == "MTrk") {
            return *chunk;
        }
    }
}

std::int32_t ClampedMs(double ms) {
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    const double rounded = std::round(ms);
    return rounded >= kMax ? kMax : static_cast<std::int32_t>(rounded);
}

}  // namespace

CPlayableMidi PreparePlayableMidi(std::span<const std::uint8_t> fileBytes) {
    const CHeader header = ReadHeader(fileBytes);
    CPlayableMidi result;
    result.bytes.reserve(fileBytes.size());
    result.tempoMap = CTempoMap(header.division);
    AppendHeader(result.bytes, header);
    // Chunks after the announced tracks are never read by FluidSynth: left out.
    std::size_t offset = header.end;
    for (int number = 1; number <= header.tracks; ++number) {
        const smf::CChunk chunk = NextTrackChunk(fileBytes, offset, header, number);
        if (chunk.IsCutOff()) {
            throw CMidiFileError(
                "track " + std::to_string(number) + " is cut off at byte " +
                std::to_string(fileBytes.size()) + ": its chunk announces " +
                std::to_string(chunk.declaredLength) + " bytes but the file ends " +
                std::to_string(chunk.dataEnd - chunk.dataBegin) + " bytes into it");
        }
        const CPlayableTrack track =
            PreparePlayableTrack(fileBytes, chunk, number, result.tempoMap);
        AppendTrack(result.bytes, track.events);
        result.totalTicks = std::max(result.totalTicks, track.lastTick);
    }
    // FluidSynth counts ticks in an int.
    if (result.totalTicks > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
        throw CMidiFileError("the piece is too long: its last event is at tick " +
                             std::to_string(result.totalTicks));
    }
    result.lengthMs = ClampedMs(result.tempoMap.TicksToMs(result.totalTicks));
    return result;
}

}  // namespace vorlane
