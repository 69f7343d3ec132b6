#pragma once

// The checks that the fuzz targets run on every input, shared with the
// regression test that runs them over the committed seeds and crashing inputs.
// A broken promise traps at once (after saying which one on stderr), so that
// libFuzzer keeps the input; an exception other than the refusal the code
// promises is left to escape, which crashes the fuzzer just the same.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/midi/ChannelRip.h"
#include "core/midi/MidiFileError.h"
#include "core/midi/PlayableMidi.h"
#include "core/midi/SmfReader.h"
#include "core/midi/TempoMap.h"

namespace vorlane::fuzz {

[[noreturn]] inline void Broken(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: broken: %s\n", file, line, what);
    std::fflush(stderr);
    __builtin_trap();
}

#define VORLANE_FUZZ_CHECK(condition)                                \
    do {                                                             \
        if (!(condition)) {                                          \
            ::vorlane::fuzz::Broken(#condition, __FILE__, __LINE__); \
        }                                                            \
    } while (false)

using Bytes = std::vector<std::uint8_t>;

// The events of every MTrk chunk, in file order, as the shared walk reads them.
inline std::vector<smf::CEvent> WalkAllTracks(std::span<const std::uint8_t> file) {
    std::vector<smf::CEvent> events;
    for (auto chunk = smf::ReadChunk(file, 0); chunk;
         chunk = smf::ReadChunk(file, chunk->dataEnd)) {
        if (chunk->type != "MTrk") {
            continue;
        }
        smf::CTrackReader reader(file, *chunk);
        while (const auto event = reader.Next()) {
            events.push_back(*event);
        }
    }
    return events;
}

// The piece as PreparePlayableMidi makes it, or none when it refuses the bytes
// (a refusal must say why).
inline std::optional<CPlayableMidi> PrepareOrRefuse(std::span<const std::uint8_t> bytes) {
    try {
        return PreparePlayableMidi(bytes);
    } catch (const CMidiFileError& error) {
        VORLANE_FUZZ_CHECK(std::strlen(error.what()) > 0);
        return std::nullopt;
    }
}

// Ticks and milliseconds run the same way, from 0.
inline void CheckTempoMap(const CTempoMap& map, std::uint64_t totalTicks) {
    VORLANE_FUZZ_CHECK(map.TicksToMs(0) == 0.0);
    const std::uint64_t ticks[] = {
        0, 1, totalTicks / 3, totalTicks / 2, totalTicks, totalTicks + 1};
    double previousMs = 0.0;
    std::uint64_t previousTick = 0;
    for (const std::uint64_t tick : ticks) {
        const double ms = map.TicksToMs(tick);
        VORLANE_FUZZ_CHECK(std::isfinite(ms) && ms >= 0.0);
        if (tick >= previousTick) {
            VORLANE_FUZZ_CHECK(ms >= previousMs);
        }
        previousMs = ms;
        previousTick = tick;
    }
}

// The channel-9 rip: refuses only what lacks the MThd mark; changes nothing but
// status bytes 0x98 of events the walk finds, each to 0x88, and says which; the
// walk then reads the same events; a second rip finds nothing left; and a file
// plays, or is refused, the same after the rip as before.
inline void CheckSmfWalk(std::span<const std::uint8_t> input) {
    Bytes ripped(input.begin(), input.end());
    std::vector<std::size_t> offsets;
    try {
        offsets = RipChannel9(ripped);
    } catch (const CMidiFileError& error) {
        VORLANE_FUZZ_CHECK(std::strlen(error.what()) > 0);
        VORLANE_FUZZ_CHECK(!smf::HasMidiHeaderMark(input));
        VORLANE_FUZZ_CHECK(std::equal(ripped.begin(), ripped.end(), input.begin(), input.end()));
        VORLANE_FUZZ_CHECK(!PrepareOrRefuse(input));
        return;
    }
    VORLANE_FUZZ_CHECK(smf::HasMidiHeaderMark(input));
    VORLANE_FUZZ_CHECK(ripped.size() == input.size());
    VORLANE_FUZZ_CHECK(std::is_sorted(offsets.begin(), offsets.end()));
    VORLANE_FUZZ_CHECK(std::adjacent_find(offsets.begin(), offsets.end()) == offsets.end());

    std::size_t next = 0;  // into offsets
    for (std::size_t i = 0; i < input.size(); ++i) {
        const bool listed = next < offsets.size() && offsets[next] == i;
        if (listed) {
            VORLANE_FUZZ_CHECK(input[i] == 0x98 && ripped[i] == 0x88);
            ++next;
        } else {
            VORLANE_FUZZ_CHECK(ripped[i] == input[i]);
        }
    }
    VORLANE_FUZZ_CHECK(next == offsets.size());

    // Each changed byte is the written status of an event, and the ripped file
    // walks into the same events, note-offs where the note-ons were.
    const std::vector<smf::CEvent> before = WalkAllTracks(input);
    const std::vector<smf::CEvent> after = WalkAllTracks(ripped);
    VORLANE_FUZZ_CHECK(before.size() == after.size());
    next = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        const smf::CEvent& b = before[i];
        const smf::CEvent& a = after[i];
        VORLANE_FUZZ_CHECK(a.offset == b.offset && a.bodyOffset == b.bodyOffset &&
                           a.dataOffset == b.dataOffset && a.dataLength == b.dataLength &&
                           a.end == b.end && a.tick == b.tick &&
                           a.runningStatus == b.runningStatus && a.metaType == b.metaType);
        if (next < offsets.size() && offsets[next] == b.bodyOffset) {
            VORLANE_FUZZ_CHECK(!b.runningStatus && b.status == 0x98 && a.status == 0x88);
            ++next;
        } else if (!b.runningStatus) {
            VORLANE_FUZZ_CHECK(a.status == b.status);
        }
        // Under running status a channel-9 note-on sounds as a note-off now.
        VORLANE_FUZZ_CHECK(a.status != 0x98);
    }
    VORLANE_FUZZ_CHECK(next == offsets.size());

    Bytes again = ripped;
    VORLANE_FUZZ_CHECK(RipChannel9(again).empty());
    VORLANE_FUZZ_CHECK(again == ripped);

    const auto piece = PrepareOrRefuse(input);
    const auto rippedPiece = PrepareOrRefuse(ripped);
    VORLANE_FUZZ_CHECK(piece.has_value() == rippedPiece.has_value());
    if (piece) {
        VORLANE_FUZZ_CHECK(piece->totalTicks == rippedPiece->totalTicks);
        VORLANE_FUZZ_CHECK(piece->lengthMs == rippedPiece->lengthMs);
        VORLANE_FUZZ_CHECK(piece->bytes.size() == rippedPiece->bytes.size());
        CheckTempoMap(piece->tempoMap, piece->totalTicks);
    }
}

// What the player hands FluidSynth: a 6-byte header naming what the file's
// does, then exactly the announced tracks, each walked to its end without a
// break, with no running status after a meta or sysex event and none of the
// events that make FluidSynth refuse the file.
inline void CheckPreparedBytes(std::span<const std::uint8_t> input, const CPlayableMidi& piece) {
    const std::span<const std::uint8_t> bytes = piece.bytes;
    VORLANE_FUZZ_CHECK(bytes.size() >= 14 && smf::HasMidiHeaderMark(bytes));
    VORLANE_FUZZ_CHECK(smf::ReadU32(bytes, 4) == 6);
    VORLANE_FUZZ_CHECK(std::equal(bytes.begin() + 8, bytes.begin() + 14, input.begin() + 8));
    const std::uint16_t tracks = smf::ReadU16(bytes, 10);
    std::size_t offset = 14;
    for (std::uint16_t number = 0; number < tracks; ++number) {
        const auto chunk = smf::ReadChunk(bytes, offset);
        VORLANE_FUZZ_CHECK(chunk && chunk->type == "MTrk" && !chunk->IsCutOff());
        smf::CTrackReader reader(bytes, *chunk);
        std::optional<smf::CEvent> previous;
        while (const auto event = reader.Next()) {
            if (event->runningStatus) {
                VORLANE_FUZZ_CHECK(previous && previous->IsChannel() &&
                                   previous->status == event->status);
            }
            VORLANE_FUZZ_CHECK(event->status != smf::kEscapeStatus);
            if (event->IsMeta()) {
                VORLANE_FUZZ_CHECK(event->metaType != 0x54 || event->dataLength == 5);
                VORLANE_FUZZ_CHECK(event->metaType != 0x58 || event->dataLength == 4);
                VORLANE_FUZZ_CHECK(event->metaType != 0x59 || event->dataLength == 2);
            }
            previous = event;
        }
        VORLANE_FUZZ_CHECK(reader.End() == smf::ETrackEnd::EndOfTrackEvent ||
                           reader.End() == smf::ETrackEnd::EndOfChunk);
        VORLANE_FUZZ_CHECK(reader.EndOffset() == chunk->dataEnd);
        offset = chunk->dataEnd;
    }
    VORLANE_FUZZ_CHECK(offset == bytes.size());
}

// The check the player runs when it opens a file: a refusal says why; an
// accepted piece has a length, fits FluidSynth's int ticks, and its prepared
// bytes pass the same check unchanged.
inline void CheckPlayerOpen(std::span<const std::uint8_t> input) {
    const auto piece = PrepareOrRefuse(input);
    if (!piece) {
        return;
    }
    VORLANE_FUZZ_CHECK(piece->lengthMs >= 0);
    VORLANE_FUZZ_CHECK(piece->totalTicks <=
                       static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()));
    CheckPreparedBytes(input, *piece);
    CheckTempoMap(piece->tempoMap, piece->totalTicks);

    const auto again = PrepareOrRefuse(piece->bytes);
    VORLANE_FUZZ_CHECK(again.has_value());
    VORLANE_FUZZ_CHECK(again->bytes == piece->bytes);
    VORLANE_FUZZ_CHECK(again->totalTicks == piece->totalTicks);
    VORLANE_FUZZ_CHECK(again->lengthMs == piece->lengthMs);
}

}  // namespace vorlane::fuzz
