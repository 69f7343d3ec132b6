#include "core/midi/ChannelRip.h"

#include "core/midi/SmfReader.h"

namespace vorlane {

namespace {

constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kNoteOff = 0x80;

bool IsSilencedNoteOn(const smf::CEvent& event, CChannelSet channels) {
    return (event.status & 0xF0) == kNoteOn && channels.test(event.status & 0x0F);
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
                ++result.silencedNotes[event->status & 0x0F];
            }
        }
    });
    for (const std::size_t offset : result.changed) {
        bytes[offset] = static_cast<std::uint8_t>(kNoteOff | (bytes[offset] & 0x0F));
    }
    return result;
}

std::vector<std::size_t> RipChannel9(std::span<std::uint8_t> bytes) {
    CChannelSet melody;
    melody.set(kMelodyChannel - 1);
    return RipChannels(bytes, melody).changed;
}

}  // namespace vorlane
