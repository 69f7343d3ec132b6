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
#include <iterator>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "FluidSynthReading.h"
#include "core/midi/ChannelNotes.h"
#include "core/midi/ChannelRip.h"
#include "core/midi/ChannelSummary.h"
#include "core/midi/JumpIndex.h"
#include "core/midi/MelodyFinder.h"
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
    smf::ForEachTrack(file, [&](const smf::CChunk& chunk) {
        smf::CTrackReader reader(file, chunk);
        while (const auto event = reader.Next()) {
            events.push_back(*event);
        }
    });
    return events;
}

inline std::size_t CountTracks(std::span<const std::uint8_t> file) {
    std::size_t count = 0;
    smf::ForEachTrack(file, [&](const smf::CChunk&) { ++count; });
    return count;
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

// The channels a fuzz input rips: 9, and others its bytes choose.
inline CChannelSet ChannelsFor(std::span<const std::uint8_t> input) {
    std::uint32_t hash = 2166136261U;
    for (const std::uint8_t byte : input) {
        hash = (hash ^ byte) * 16777619U;
    }
    CChannelSet channels(hash & 0xFFFF);
    channels.set(kMelodyChannel - 1);
    return channels;
}

inline bool IsRippedNoteOn(std::uint8_t status, CChannelSet channels) {
    return (status & 0xF0) == 0x90 && channels.test(status & 0x0F);
}

// The bytes the rip changed: each a note-on status of a ripped channel, now the
// note-off of the same channel; no other byte changed.
inline void CheckChangedBytes(std::span<const std::uint8_t> input, const Bytes& ripped,
                              const std::vector<std::size_t>& offsets, CChannelSet channels) {
    VORLANE_FUZZ_CHECK(ripped.size() == input.size());
    VORLANE_FUZZ_CHECK(std::is_sorted(offsets.begin(), offsets.end()));
    VORLANE_FUZZ_CHECK(std::adjacent_find(offsets.begin(), offsets.end()) == offsets.end());
    std::size_t next = 0;  // into offsets
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (next < offsets.size() && offsets[next] == i) {
            VORLANE_FUZZ_CHECK(IsRippedNoteOn(input[i], channels) &&
                               ripped[i] == (input[i] & 0xEF));
            ++next;
        } else {
            VORLANE_FUZZ_CHECK(ripped[i] == input[i]);
        }
    }
    VORLANE_FUZZ_CHECK(next == offsets.size());
}

// Each changed byte is the written status of an event, and the ripped file
// walks into the same events, note-offs where the note-ons were.
inline void CheckSameEvents(std::span<const std::uint8_t> input, const Bytes& ripped,
                            const std::vector<std::size_t>& offsets, CChannelSet channels) {
    const std::vector<smf::CEvent> before = WalkAllTracks(input);
    const std::vector<smf::CEvent> after = WalkAllTracks(ripped);
    VORLANE_FUZZ_CHECK(before.size() == after.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        const smf::CEvent& b = before[i];
        const smf::CEvent& a = after[i];
        VORLANE_FUZZ_CHECK(a.offset == b.offset && a.bodyOffset == b.bodyOffset &&
                           a.dataOffset == b.dataOffset && a.dataLength == b.dataLength &&
                           a.end == b.end && a.tick == b.tick &&
                           a.runningStatus == b.runningStatus && a.metaType == b.metaType);
        if (next < offsets.size() && offsets[next] == b.bodyOffset) {
            VORLANE_FUZZ_CHECK(!b.runningStatus && IsRippedNoteOn(b.status, channels));
            ++next;
        } else if (!b.runningStatus) {
            VORLANE_FUZZ_CHECK(a.status == b.status);
        }
        // Under running status a ripped note-on sounds as a note-off now.
        VORLANE_FUZZ_CHECK(!IsRippedNoteOn(a.status, channels));
    }
    VORLANE_FUZZ_CHECK(next == offsets.size());
}

// The ripped file plays, or is refused, as the original does, and FluidSynth
// would sound no note-on of a ripped channel, and every one of the others.
inline void CheckRippedPiece(std::span<const std::uint8_t> input, const Bytes& ripped,
                             const CRipResult& result, CChannelSet channels) {
    const auto piece = PrepareOrRefuse(input);
    const auto rippedPiece = PrepareOrRefuse(ripped);
    VORLANE_FUZZ_CHECK(piece.has_value() == rippedPiece.has_value());
    if (!piece) {
        return;
    }
    VORLANE_FUZZ_CHECK(piece->totalTicks == rippedPiece->totalTicks);
    VORLANE_FUZZ_CHECK(piece->lengthMs == rippedPiece->lengthMs);
    VORLANE_FUZZ_CHECK(piece->bytes.size() == rippedPiece->bytes.size());
    const CFluidSynthReading before = ReadAsFluidSynth(piece->bytes);
    const CFluidSynthReading after = ReadAsFluidSynth(rippedPiece->bytes);
    for (std::size_t channel = 0; channel < 16; ++channel) {
        if (channels.test(channel)) {
            VORLANE_FUZZ_CHECK(after.soundingNoteOns[channel] == 0);
            VORLANE_FUZZ_CHECK(before.soundingNoteOns[channel] <= result.silencedNotes[channel]);
        } else {
            VORLANE_FUZZ_CHECK(after.soundingNoteOns[channel] == before.soundingNoteOns[channel]);
            VORLANE_FUZZ_CHECK(result.silencedNotes[channel] == 0);
        }
    }
}

inline bool SummaryRefuses(std::span<const std::uint8_t> input) {
    try {
        SummarizeChannels(input);
        return false;
    } catch (const CMidiFileError& error) {
        VORLANE_FUZZ_CHECK(std::strlen(error.what()) > 0);
        return true;
    }
}

// What each channel plays, read through the rip's walk: each ripped channel's
// notes are those its rip silenced, and read again after the rip it is empty
// while every other channel reads as before.
inline void CheckChannelSummary(std::span<const std::uint8_t> input, const Bytes& ripped,
                                const CRipResult& result, CChannelSet channels) {
    const CChannelSummaries before = SummarizeChannels(input);
    const CChannelSummaries after = SummarizeChannels(ripped);
    for (std::size_t index = 0; index < before.size(); ++index) {
        VORLANE_FUZZ_CHECK(before[index].channel == static_cast<int>(index) + 1);
        VORLANE_FUZZ_CHECK(before[index].IsEmpty() == before[index].instrument.empty());
        if (channels.test(index)) {
            VORLANE_FUZZ_CHECK(before[index].notes == result.silencedNotes[index]);
            VORLANE_FUZZ_CHECK(after[index].IsEmpty());
        } else {
            VORLANE_FUZZ_CHECK(DescribeChannel(after[index]) == DescribeChannel(before[index]));
        }
    }
}

// Each channel's notes are the notes the summary counts, none ends before it
// starts, and the register holds them; the melody, when there is one, is a
// channel that plays and no drums, as are its doublings, which it is not one of.
inline void CheckMelodyFinder(std::span<const std::uint8_t> input,
                              const CChannelSummaries& summaries) {
    const SSongNotes song = ReadSongNotes(input, kWholeSong);
    VORLANE_FUZZ_CHECK(song.IsWhole());
    for (std::size_t index = 0; index < song.channels.size(); ++index) {
        const SChannelNotes& channel = song.channels[index];
        VORLANE_FUZZ_CHECK(channel.notes.size() == summaries[index].notes);
        for (const SNote& note : channel.notes) {
            VORLANE_FUZZ_CHECK(note.End() >= note.start && note.key <= 127);
            VORLANE_FUZZ_CHECK(note.key >= channel.LowestKey() && note.key <= channel.HighestKey());
        }
    }
    const SMelody melody = FindMelody(input);
    const auto plays = [&song](int channel) {
        const SChannelNotes& notes = song.channels[static_cast<std::size_t>(channel - 1)];
        return !notes.drums && !notes.IsEmpty();
    };
    VORLANE_FUZZ_CHECK(melody.channel >= 0 && melody.channel <= 16);
    VORLANE_FUZZ_CHECK(!melody.IsFound() || plays(melody.channel));
    VORLANE_FUZZ_CHECK(melody.IsFound() || melody.doublings.none());
    for (int channel = 1; channel <= 16; ++channel) {
        if (melody.RoleOf(channel) == EMelodyRole::Doubling) {
            VORLANE_FUZZ_CHECK(plays(channel) && channel != melody.channel);
        }
    }
}

// The rip of channel 9 and of a set of channels chosen by the input: refuses
// only what lacks the MThd mark; changes nothing but note-on status bytes of
// the ripped channels that the walk finds, each to the note-off of its channel,
// and says which; the walk then reads the same events; a second rip finds
// nothing left; the ripped file plays, or is refused, as the original does,
// without a note of the ripped channels; and the summary of what each channel
// plays agrees with the rip, and so do each channel's notes and the melody
// finder.
inline void CheckSmfWalk(std::span<const std::uint8_t> input) {
    const CChannelSet channels = ChannelsFor(input);
    Bytes ripped(input.begin(), input.end());
    CRipResult result;
    try {
        result = RipChannels(ripped, channels);
    } catch (const CMidiFileError& error) {
        VORLANE_FUZZ_CHECK(std::strlen(error.what()) > 0);
        VORLANE_FUZZ_CHECK(!smf::HasMidiHeaderMark(input));
        VORLANE_FUZZ_CHECK(std::equal(ripped.begin(), ripped.end(), input.begin(), input.end()));
        VORLANE_FUZZ_CHECK(!PrepareOrRefuse(input));
        VORLANE_FUZZ_CHECK(SummaryRefuses(input));
        return;
    }
    VORLANE_FUZZ_CHECK(smf::HasMidiHeaderMark(input));
    CheckChangedBytes(input, ripped, result.changed, channels);
    CheckSameEvents(input, ripped, result.changed, channels);

    Bytes again = ripped;
    const CRipResult second = RipChannels(again, channels);
    VORLANE_FUZZ_CHECK(second.changed.empty() && again == ripped);
    VORLANE_FUZZ_CHECK(second.silencedNotes == decltype(second.silencedNotes){});

    Bytes melody(input.begin(), input.end());
    std::vector<std::size_t> melodyOffsets;
    std::copy_if(result.changed.begin(), result.changed.end(), std::back_inserter(melodyOffsets),
                 [&](std::size_t at) { return input[at] == 0x98; });
    VORLANE_FUZZ_CHECK(RipChannel9(melody) == melodyOffsets);

    CheckRippedPiece(input, ripped, result, channels);
    CheckChannelSummary(input, ripped, result, channels);
    CheckMelodyFinder(input, SummarizeChannels(input));
}

// SMPTE time plays at its frame rate: frames per second (29 standing for
// 30000/1001) times ticks per frame make a second.
inline void CheckSmpteSpeed(std::span<const std::uint8_t> input, const CPlayableMidi& piece) {
    if (input[12] < 0x80) {
        return;
    }
    const int framesPerSecond = 256 - input[12];
    const double ticksPerSecond =
        (framesPerSecond == 29 ? 30000.0 / 1001.0 : framesPerSecond) * input[13];
    const double ms = std::round(static_cast<double>(piece.totalTicks) * 1000.0 / ticksPerSecond);
    if (ms < std::numeric_limits<std::int32_t>::max()) {
        VORLANE_FUZZ_CHECK(std::fabs(ms - piece.lengthMs) <= 1.0);
    }
}

// What the player hands FluidSynth: a 6-byte header naming the file's format
// and every track the file holds (up to 127), then those tracks, each walked to
// its end without a break, with no running status after a meta or sysex event;
// FluidSynth reads it all and counts the same ticks.
inline void CheckPreparedBytes(std::span<const std::uint8_t> input, const CPlayableMidi& piece) {
    const std::span<const std::uint8_t> bytes = piece.bytes;
    VORLANE_FUZZ_CHECK(bytes.size() >= 14 && smf::HasMidiHeaderMark(bytes));
    VORLANE_FUZZ_CHECK(smf::ReadU32(bytes, 4) == 6);
    VORLANE_FUZZ_CHECK(smf::ReadU16(bytes, 8) == smf::ReadU16(input, 8));
    const std::uint16_t tracks = smf::ReadU16(bytes, 10);
    VORLANE_FUZZ_CHECK(tracks == std::min<std::size_t>(CountTracks(input), 127));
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
            previous = event;
        }
        VORLANE_FUZZ_CHECK(reader.End() == smf::ETrackEnd::EndOfTrackEvent ||
                           reader.End() == smf::ETrackEnd::EndOfChunk);
        VORLANE_FUZZ_CHECK(reader.EndOffset() == chunk->dataEnd);
        offset = chunk->dataEnd;
    }
    VORLANE_FUZZ_CHECK(offset == bytes.size());

    const CFluidSynthReading reading = ReadAsFluidSynth(bytes);
    if (reading.fault) {
        std::fprintf(stderr, "FluidSynth would trip on the prepared bytes: %s\n", reading.fault);
    }
    VORLANE_FUZZ_CHECK(!reading.fault);
    VORLANE_FUZZ_CHECK(reading.totalTicks == piece.totalTicks);
}

// A jump lands alike from the piece's jump index as from a walk from the
// start, and each track goes on at its first event at or after the place.
inline void CheckJumps(const CPlayableMidi& piece) {
    const std::uint64_t total = piece.totalTicks;
    std::vector<std::uint64_t> ticks = {0, 1, total / 3, total / 2, total, total + 1};
    for (const std::uint64_t place : piece.jumps.Places()) {
        ticks.insert(ticks.end(), {place, place + 1});
    }
    for (const std::uint64_t tick : ticks) {
        const std::optional<SJumpLanding> indexed = piece.jumps.LandAt(piece.bytes, tick);
        const std::optional<SJumpLanding> walked = CJumpIndex().LandAt(piece.bytes, tick);
        VORLANE_FUZZ_CHECK(indexed && walked);
        VORLANE_FUZZ_CHECK(indexed->chase == walked->chase);
        VORLANE_FUZZ_CHECK(indexed->held == walked->held);
        VORLANE_FUZZ_CHECK(indexed->tracks.size() == walked->tracks.size());
        for (const smf::CTrackReader::SPosition& position : indexed->tracks) {
            const std::optional<smf::CEvent> next = smf::CTrackReader(piece.bytes, position).Next();
            VORLANE_FUZZ_CHECK(!next || next->tick >= tick);
        }
    }
}

// The check the player runs when it opens a file: a refusal says why; an
// accepted piece has a length, fits FluidSynth's int ticks, plays at its
// speed, FluidSynth reads its prepared bytes whole, and they pass the same
// check unchanged; a jump lands anywhere alike from its index and from the start.
inline void CheckPlayerOpen(std::span<const std::uint8_t> input) {
    const auto piece = PrepareOrRefuse(input);
    if (!piece) {
        return;
    }
    VORLANE_FUZZ_CHECK(piece->lengthMs >= 0);
    VORLANE_FUZZ_CHECK(piece->totalTicks <=
                       static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()));
    CheckPreparedBytes(input, *piece);
    CheckSmpteSpeed(input, *piece);
    CheckTempoMap(piece->tempoMap, piece->totalTicks);
    CheckJumps(*piece);

    const auto again = PrepareOrRefuse(piece->bytes);
    VORLANE_FUZZ_CHECK(again.has_value());
    VORLANE_FUZZ_CHECK(again->bytes == piece->bytes);
    VORLANE_FUZZ_CHECK(again->totalTicks == piece->totalTicks);
    VORLANE_FUZZ_CHECK(again->lengthMs == piece->lengthMs);
}

}  // namespace vorlane::fuzz
