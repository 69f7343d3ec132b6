#include "core/midi/PlayableTrack.h"

#include <limits>

#include "core/midi/SmfWriter.h"

namespace vorlane {

namespace {

// FluidSynth counts ticks in an int: a track plays up to its last event within it.
constexpr std::uint64_t kMaxTick = std::numeric_limits<std::int32_t>::max();

constexpr std::uint8_t kTextType = 0x01;
constexpr std::uint8_t kLyricType = 0x05;
constexpr std::uint8_t kSmpteOffsetType = 0x54;
constexpr std::uint8_t kTimeSignatureType = 0x58;
constexpr std::uint8_t kKeySignatureType = 0x59;

std::span<const std::uint8_t> DataOf(std::span<const std::uint8_t> file, const smf::CEvent& event) {
    return file.subspan(event.dataOffset, event.dataLength);
}

bool IsEndOfTrack(const smf::CEvent& event) {
    return event.IsMeta() && event.metaType == smf::kEndOfTrackType;
}

// A status byte among the data: a byte of the message is missing, and
// FluidSynth would take the status for a key or a value.
bool HasStatusInData(std::span<const std::uint8_t> data) {
    for (const std::uint8_t byte : data) {
        if (byte >= 0x80) {
            return true;
        }
    }
    return false;
}

// FluidSynth refuses the whole file for a meta event of these types with
// another length, though it makes no use of any but the tempo.
bool HasWrongLength(const smf::CEvent& event) {
    switch (event.metaType) {
        case kSmpteOffsetType:
            return event.dataLength != 5;
        case kTimeSignatureType:
            return event.dataLength != 4;
        case kKeySignatureType:
            return event.dataLength != 2;
        case smf::kSetTempoType:
            return event.dataLength != 3;
        default:
            return false;
    }
}

// The events the copy leaves out, their delta-times carried to the next one.
bool IsLeftOut(std::span<const std::uint8_t> file, const smf::CEvent& event,
               const CTrackTiming& timing) {
    if (event.IsChannel()) {
        return HasStatusInData(DataOf(file, event));
    }
    if (event.IsSystemMessage() || event.status == smf::kEscapeStatus) {
        return true;
    }
    if (!event.IsMeta()) {
        return false;
    }
    if (HasWrongLength(event)) {
        return true;
    }
    // Past the check of its length: a tempo here has its 3 bytes.
    return event.IsTempo() && (!timing.tempoEventsApply || smf::TempoOf(file, event) == 0);
}

// The events FluidSynth keeps, whose ticks make up its total ticks: channel
// messages, sysex with data, text, lyric, tempo and end of track.
bool IsKeptByFluidSynth(const smf::CEvent& event) {
    if (event.IsMeta()) {
        return event.metaType == kTextType || event.metaType == kLyricType || IsEndOfTrack(event) ||
               event.IsTempo();
    }
    return event.IsChannel() || event.dataLength > 0;
}

std::vector<std::uint8_t> TempoData(std::uint32_t microsecondsPerQuarter) {
    return {static_cast<std::uint8_t>(microsecondsPerQuarter >> 16),
            static_cast<std::uint8_t>(microsecondsPerQuarter >> 8),
            static_cast<std::uint8_t>(microsecondsPerQuarter)};
}

}  // namespace

CPlayableTrack AppendPlayableTrack(std::span<const std::uint8_t> file, const smf::CChunk& chunk,
                                   const CTrackTiming& timing, CTempoMap& tempoMap,
                                   std::vector<std::uint8_t>& copy) {
    CPlayableTrack track;
    track.begin = copy.size();
    smf::CTrackWriter writer(copy);
    if (timing.tempoAtStart) {
        writer.WriteMeta(0, smf::kSetTempoType, TempoData(*timing.tempoAtStart));
    }
    smf::CTrackReader reader(file, chunk);
    while (const auto event = reader.Next()) {
        if (event->tick > kMaxTick) {
            break;
        }
        if (IsLeftOut(file, *event, timing)) {
            if (event->IsChannel()) {
                writer.ForgetStatus();
            }
            continue;
        }
        if (IsEndOfTrack(*event) && event->dataLength > 0) {
            // FluidSynth refuses the file for it: written without its data.
            writer.WriteMeta(event->tick, smf::kEndOfTrackType, {});
        } else {
            writer.Write(file, *event);
        }
        if (IsKeptByFluidSynth(*event)) {
            track.lastTick = event->tick;
        }
        if (event->IsTempo()) {
            tempoMap.AddTempo(event->tick, smf::TempoOf(file, *event));
        }
    }
    track.end = copy.size();
    return track;
}

}  // namespace vorlane
