#include "core/midi/ChannelRip.h"

#include <cstring>

#include "core/midi/SmfReader.h"

namespace vorlane {

namespace {

constexpr std::uint8_t kChannel9NoteOn = 0x98;
constexpr std::uint8_t kChannel9NoteOff = 0x88;

// How many bytes equal `value`, 32 at a time. In x = word ^ pattern a byte is
// zero exactly where the top bit of ~(((x & 0x7F..) + 0x7F..) | x | 0x7F..) is
// set; four such words add up lane by lane (at most 4 a lane), and a multiply
// sums the lanes.
std::size_t CountBytes(std::span<const std::uint8_t> bytes, std::uint8_t value) {
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    const std::uint64_t pattern = kOnes * value;
    const auto zeroTops = [&](const std::uint8_t* at) {
        std::uint64_t word = 0;
        std::memcpy(&word, at, sizeof word);
        const std::uint64_t x = word ^ pattern;
        return ~(((x & kLow7) + kLow7) | x | kLow7) >> 7;
    };
    std::size_t count = 0;
    std::size_t at = 0;
    for (; at + 32 <= bytes.size(); at += 32) {
        const std::uint8_t* block = bytes.data() + at;
        const std::uint64_t lanes =
            zeroTops(block) + zeroTops(block + 8) + zeroTops(block + 16) + zeroTops(block + 24);
        count += static_cast<std::size_t>((lanes * kOnes) >> 56);
    }
    for (; at < bytes.size(); ++at) {
        count += bytes[at] == value ? 1 : 0;
    }
    return count;
}

}  // namespace

bool StartsWithMidiHeader(std::span<const std::uint8_t> bytes) {
    return smf::HasMidiHeaderMark(bytes);
}

std::vector<std::size_t> RipChannel9(std::span<std::uint8_t> bytes) {
    const std::span<const std::uint8_t> file = bytes;
    smf::RequireMidiHeaderMark(file);
    // Only status bytes change, and 0x88 takes as many data bytes as 0x98, so
    // the walk reads the same events whether a byte is changed before or after.
    // At most every byte 0x98 changes: counting them first makes room once,
    // instead of growing the list while walking.
    std::vector<std::size_t> changed;
    changed.reserve(CountBytes(file, kChannel9NoteOn));
    for (auto chunk = smf::ReadChunk(file, 0); chunk;
         chunk = smf::ReadChunk(file, chunk->dataEnd)) {
        if (chunk->type != "MTrk") {
            continue;
        }
        smf::FindWrittenStatus(file, *chunk, kChannel9NoteOn, changed);
    }
    for (const std::size_t offset : changed) {
        bytes[offset] = kChannel9NoteOff;
    }
    return changed;
}

}  // namespace vorlane
