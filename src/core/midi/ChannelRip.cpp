#include "core/midi/ChannelRip.h"

#include "core/midi/SmfReader.h"

namespace vorlane {

namespace {

bool IsSilencedNoteOn(const smf::CEvent& event, CChannelSet channels) {
    return smf::KindOf(event.status) == smf::kNoteOn && channels.test(smf::ChannelOf(event.status));
}

}  // namespace

CRipResult RipChannels(std::span<std::uint8_t> bytes, CChannelSet channels) {
    const std::span<const std::uint8_t> file = bytes;
    smf::RequireMidiHeaderMark(file);
    CRipResult result;
    // Only status bytes change, and 0x8n takes as many data bytes as 0x9n, so
    // the walk reads the same events whether a byte is changed before or after.
    smf::ForEachTrack(file, [&](const smf::CChunk& track) {
        smf::CTrackReader reader(file, track);
        while (const auto event = reader.Next()) {
            if (!IsSilencedNoteOn(*event, channels)) {
                continue;
            }
            if (!event->runningStatus) {
                result.changed.push_back(event->bodyOffset);
            }
            if (file[event->dataOffset + 1] > 0) {
                ++result.silencedNotes[smf::ChannelOf(event->status)];
            }
        }
    });
    for (const std::size_t offset : result.changed) {
        bytes[offset] = static_cast<std::uint8_t>(smf::kNoteOff | smf::ChannelOf(bytes[offset]));
    }
    return result;
}

std::vector<std::size_t> RipChannel9(std::span<std::uint8_t> bytes) {
    CChannelSet melody;
    melody.set(kMelodyChannel - 1);
    return RipChannels(bytes, melody).changed;
}

}  // namespace vorlane
