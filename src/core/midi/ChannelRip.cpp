#include "ChannelRip.h"

#include "SmfReader.h"

namespace vorlane {

namespace {

constexpr std::uint8_t kChannel9NoteOn = 0x98;
constexpr std::uint8_t kChannel9NoteOff = 0x88;

}  // namespace

bool StartsWithMidiHeader(std::span<const std::uint8_t> bytes) {
    return smf::HasMidiHeaderMark(bytes);
}

std::vector<std::size_t> RipChannel9(std::span<std::uint8_t> bytes) {
    const std::span<const std::uint8_t> file = bytes;
    smf::RequireMidiHeaderMark(file);
    // Only status bytes change, and 0x88 takes as many data bytes as 0x98, so
    // the walk reads the same events whether a byte is changed before or after.
    std::vector<std::size_t> changed;
    for (auto chunk = smf::ReadChunk(file, 0); chunk;
         chunk = smf::ReadChunk(file, chunk->dataEnd)) {
        if (chunk->type != "MTrk") {
            continue;
        }
        smf::CTrackReader reader(file, *chunk);
        while (const auto event = reader.Next()) {
            if (!event->runningStatus && event->status == kChannel9NoteOn) {
                changed.push_back(event->bodyOffset);
            }
        }
    }
    for (const std::size_t offset : changed) {
        bytes[offset] = kChannel9NoteOff;
    }
    return changed;
}

}  // namespace vorlane
