#include "core/midi/PlayableTrack.h"

#include <string>

#include "core/midi/MidiFileError.h"

namespace vorlane {

namespace {

constexpr std::uint32_t kMaxNumber = 0x0FFFFFFF;  // what 4 bytes of a variable-length number hold

std::string Hex(std::uint8_t byte) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    return std::string("0x") + kDigits[byte >> 4] + kDigits[byte & 0x0F];
}

[[noreturn]] void Refuse(int number, const std::string& what, std::size_t offset,
                         const std::string& tail = "") {
    throw CMidiFileError("track " + std::to_string(number) + " " + what + " at byte " +
                         std::to_string(offset) + tail);
}

void RefuseBrokenEnd(const smf::CTrackReader& reader, std::span<const std::uint8_t> file,
                     int number) {
    const std::size_t at = reader.EndOffset();
    switch (reader.End()) {
        case smf::ETrackEnd::EndOfTrackEvent:
        case smf::ETrackEnd::EndOfChunk:
            return;
        case smf::ETrackEnd::CutOff:
            Refuse(number, "is cut off", at, ": the event there runs past the end of the track");
        case smf::ETrackEnd::LongNumber:
            Refuse(number, "has a variable-length number longer than 4 bytes", at);
        case smf::ETrackEnd::NoStatus:
            Refuse(number, "has a data byte with no status", at);
        case smf::ETrackEnd::SystemMessage:
            Refuse(number, "has a system message " + Hex(file[at]), at,
                   ", which does not belong in a MIDI file");
    }
}

// FluidSynth refuses the whole file for these, yet ignores what they say: a
// sysex continuation or escape (0xF7), and a time signature, key signature or
// SMPTE offset of the wrong length.
bool IsDroppedForFluidSynth(const smf::CEvent& event) {
    if (event.status == smf::kEscapeStatus) {
        return true;
    }
    if (!event.IsMeta()) {
        return false;
    }
    switch (event.metaType) {
        case 0x54:
            return event.dataLength != 5;
        case 0x58:
            return event.dataLength != 4;
        case 0x59:
            return event.dataLength != 2;
        default:
            return false;
    }
}

// The events FluidSynth keeps, whose ticks make up its total ticks: channel
// messages, sysex with data, text, lyric, tempo and end of track.
bool IsKeptByFluidSynth(const smf::CEvent& event) {
    if (event.IsMeta()) {
        return event.metaType == 0x01 || event.metaType == 0x05 ||
               event.metaType == smf::kEndOfTrackType || event.metaType == smf::kSetTempoType;
    }
    return event.IsChannel() || event.dataLength > 0;
}

// Refuses what FluidSynth would misread or reject though the walk went through.
void CheckEvent(const smf::CEvent& event, std::span<const std::uint8_t> file, int number) {
    const auto data = file.subspan(event.dataOffset, event.dataLength);
    if (event.IsChannel()) {
        for (std::size_t i = 0; i < data.size(); ++i) {
            if (data[i] >= 0x80) {
                Refuse(number, "has a status byte " + Hex(data[i]), event.dataOffset + i,
                       " where a data byte belongs (a byte is missing)");
            }
        }
    } else if (event.IsMeta() && event.metaType == smf::kSetTempoType) {
        if (data.size() != 3) {
            Refuse(number, "has a tempo change of " + std::to_string(data.size()) + " bytes",
                   event.offset, " (it needs 3)");
        }
        if (data[0] == 0 && data[1] == 0 && data[2] == 0) {
            Refuse(number, "sets a tempo of 0", event.offset);
        }
    } else if (event.IsMeta() && event.metaType == smf::kEndOfTrackType && !data.empty()) {
        Refuse(number, "has an end-of-track event carrying data", event.offset);
    }
}

std::uint32_t ReadTempo(std::span<const std::uint8_t> file, const smf::CEvent& event) {
    const std::size_t at = event.dataOffset;
    return (std::uint32_t{file[at]} << 16) | (std::uint32_t{file[at + 1]} << 8) | file[at + 2];
}

void WriteNumber(std::vector<std::uint8_t>& out, std::uint32_t value) {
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

}  // namespace

CPlayableTrack PreparePlayableTrack(std::span<const std::uint8_t> file, const smf::CChunk& chunk,
                                    int number, CTempoMap& tempoMap) {
    CPlayableTrack track;
    // Mends add a byte here and there: the chunk's size is nearly always enough.
    track.events.reserve(chunk.dataEnd - chunk.dataBegin);
    smf::CTrackReader reader(file, chunk);
    std::uint64_t carried = 0;       // delta-time of dropped events
    std::uint8_t writtenStatus = 0;  // FluidSynth's running status: the last status byte written
    while (const auto event = reader.Next()) {
        CheckEvent(*event, file, number);
        if (IsDroppedForFluidSynth(*event)) {
            carried += event->delta;
            continue;
        }
        if (carried == 0) {
            track.events.insert(track.events.end(), file.begin() + event->offset,
                                file.begin() + event->bodyOffset);
        } else {
            if (carried + event->delta > kMaxNumber) {
                Refuse(number, "has a pause too long for a variable-length number", event->offset);
            }
            WriteNumber(track.events, static_cast<std::uint32_t>(carried + event->delta));
            carried = 0;
        }
        if (event->runningStatus && writtenStatus != event->status) {
            track.events.push_back(event->status);
        }
        track.events.insert(track.events.end(), file.begin() + event->bodyOffset,
                            file.begin() + event->end);
        writtenStatus = event->status;
        if (IsKeptByFluidSynth(*event)) {
            track.lastTick = event->tick;
        }
        if (event->IsMeta() && event->metaType == smf::kSetTempoType) {
            tempoMap.AddTempo(event->tick, ReadTempo(file, *event));
        }
    }
    RefuseBrokenEnd(reader, file, number);
    return track;
}

}  // namespace vorlane
