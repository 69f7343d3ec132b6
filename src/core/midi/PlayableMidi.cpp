/*
 * Builds the copy of a MIDI file that the synthesizer gets, with its tempo map, length and
 * optional jump index. The header comes first, as its timing decides how tempo events are treated.
 * Tracks are then appended to the copy and handed on as byte ranges within it, so a step that
 * resizes the copy must keep those ranges right. The length is worked out only after every track
 * has added its tempos to the map.
 */
#include "core/midi/PlayableMidi.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "core/midi/MidiFileError.h"
#include "core/midi/MidiHeader.h"
#include "core/midi/PlayableTrack.h"
#include "core/midi/SmfReader.h"
#include "core/midi/SmfWriter.h"
#include "core/midi/TrackMerge.h"

namespace vorlane {

namespace {

// FluidSynth 2.3.1 reads the track count into a signed byte: 128 and more play nothing.
constexpr std::size_t kMaxTracks = 127;
constexpr std::size_t kChunkHeaderSize = 8;

// Appends every track chunk of the file to the copy, each as FluidSynth plays it.
std::vector<CPlayableTrack> AppendTracks(std::span<const std::uint8_t> file,
                                         const CMidiHeader& header, CTempoMap& tempoMap,
                                         std::vector<std::uint8_t>& copy) {
    std::vector<CPlayableTrack> tracks;
    smf::ForEachTrack(file, [&](const smf::CChunk& chunk) {
        CTrackTiming timing;
        // Under a fixed tempo the file's own tempo events are dropped, and the first track alone
        // gets one at its start, which then holds for the whole copy.
        timing.tempoEventsApply = !header.fixedTempo;
        if (tracks.empty()) {
            timing.tempoAtStart = header.fixedTempo;
        }
        const std::size_t at = smf::BeginTrack(copy);
        tracks.push_back(AppendPlayableTrack(file, chunk, timing, tempoMap, copy));
        smf::EndTrack(copy, at);
    });
    if (tracks.empty()) {
        const std::string announced = std::to_string(header.announcedTracks);
        throw CMidiFileError("the file holds no track (no MTrk chunk; the header announces " +
                             announced + "): there is nothing to play");
    }
    return tracks;
}

// The last tracks become one, so that FluidSynth plays them all.
void FitTrackCount(std::vector<CPlayableTrack>& tracks, std::vector<std::uint8_t>& copy) {
    if (tracks.size() <= kMaxTracks) {
        return;
    }
    // With 130 tracks, the first 126 stay as they are and the last 4 become the 127th.
    const auto rest = std::span<const CPlayableTrack>(tracks).subspan(kMaxTracks - 1);
    // The merge reads the old events from the copy, so it has to come before the resize that cuts
    // them off.
    const CMergedTrack merged = MergeTracks(copy, rest);
    copy.resize(rest.front().begin);
    copy.insert(copy.end(), merged.events.begin(), merged.events.end());
    // The chunk's header stayed in place just before the data; it is closed again because the data
    // now has another length.
    smf::EndTrack(copy, rest.front().begin - kChunkHeaderSize);
    CPlayableTrack& last = tracks[kMaxTracks - 1];
    last.end = copy.size();
    last.lastTick = merged.lastTick;
    tracks.resize(kMaxTracks);
}

std::int32_t ClampedMs(double ms) {
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    const double rounded = std::round(ms);
    // Compared before the cast, since converting a double beyond the 32-bit range is undefined.
    return rounded >= kMax ? kMax : static_cast<std::int32_t>(rounded);
}

}  // namespace

CPlayableMidi PreparePlayableMidi(std::span<const std::uint8_t> fileBytes, EJumps jumps) {
    const CMidiHeader header = ReadMidiHeader(fileBytes);
    CPlayableMidi result;
    result.tempoMap = CTempoMap(header.ticksPerQuarter);
    // This is the map's only tempo in that case: appending tracks writes the fixed tempo to the
    // copy but does not add it to the map.
    if (header.fixedTempo) {
        result.tempoMap.AddTempo(0, *header.fixedTempo);
    }
    // Mends add a byte here and there: the file's size is nearly always enough.
    result.bytes.reserve(fileBytes.size() + 16);
    // The track count is 0 for now; the real one is known only once the tracks are appended and,
    // past 127, merged.
    smf::AppendHeader(result.bytes, header.format, 0, header.ticksPerQuarter);
    std::vector<CPlayableTrack> tracks =
        AppendTracks(fileBytes, header, result.tempoMap, result.bytes);
    FitTrackCount(tracks, result.bytes);
    smf::SetTrackCount(result.bytes, static_cast<std::uint16_t>(tracks.size()));
    for (const CPlayableTrack& track : tracks) {
        result.totalTicks = std::max(result.totalTicks, track.lastTick);
    }
    result.lengthMs = ClampedMs(result.tempoMap.TicksToMs(result.totalTicks));
    if (jumps == EJumps::Anywhere) {
        // Built last, over the finished bytes, as merging moves events and the track count is
        // patched in late.
        result.jumps = CJumpIndex(result.bytes);
    }
    return result;
}

}  // namespace vorlane
