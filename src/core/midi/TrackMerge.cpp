#include "core/midi/TrackMerge.h"

#include <algorithm>

#include "core/midi/SmfReader.h"
#include "core/midi/SmfWriter.h"

namespace vorlane {

namespace {

struct CMergedEvent {
    std::span<const std::uint8_t> track;
    smf::CEvent event;
};

// Every event of the tracks up to `lastTick` but their ends of track, in the
// order FluidSynth plays them.
std::vector<CMergedEvent> EventsInOrder(std::span<const std::uint8_t> copy,
                                        std::span<const CPlayableTrack> tracks,
                                        std::uint64_t lastTick) {
    std::vector<CMergedEvent> events;
    for (const CPlayableTrack& track : tracks) {
        const auto bytes = copy.subspan(track.begin, track.end - track.begin);
        smf::CTrackReader reader(bytes, smf::WholeTrack(bytes));
        while (const auto event = reader.Next()) {
            const bool isEnd = event->IsMeta() && event->metaType == smf::kEndOfTrackType;
            if (!isEnd && event->tick <= lastTick) {
                events.push_back({bytes, *event});
            }
        }
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const auto& a, const auto& b) { return a.event.tick < b.event.tick; });
    return events;
}

}  // namespace

CMergedTrack MergeTracks(std::span<const std::uint8_t> copy,
                         std::span<const CPlayableTrack> tracks) {
    CMergedTrack merged;
    std::size_t size = 0;
    for (const CPlayableTrack& track : tracks) {
        merged.lastTick = std::max(merged.lastTick, track.lastTick);
        size += track.end - track.begin;
    }
    // Events past the last tick kept are ones FluidSynth passes over; each
    // track's own end of track would end the merged one early.
    const std::vector<CMergedEvent> events = EventsInOrder(copy, tracks, merged.lastTick);
    merged.events.reserve(size);
    smf::CTrackWriter writer(merged.events);
    const std::uint8_t* previousTrack = nullptr;
    for (const CMergedEvent& each : events) {
        if (each.track.data() != previousTrack) {
            writer.ForgetStatus();
            previousTrack = each.track.data();
        }
        writer.Write(each.track, each.event);
    }
    writer.WriteMeta(merged.lastTick, smf::kEndOfTrackType, {});
    return merged;
}

}  // namespace vorlane
