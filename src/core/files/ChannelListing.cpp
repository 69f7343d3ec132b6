#include "core/files/ChannelListing.h"

#include <cstdint>
#include <span>
#include <vector>

#include "core/files/PlatformFile.h"
#include "core/midi/MidiFileError.h"

namespace vorlane {

std::optional<CChannelSummaries> ReadChannelSummaries(const std::filesystem::path& file) {
    const platform::SOpened opened = platform::OpenForReading(file);
    if (opened.error) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    std::vector<std::byte> block(std::size_t{1} << 16);
    for (;;) {
        std::size_t got = 0;
        if (opened.file.ReadSome(block, got)) {
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        const auto* first = reinterpret_cast<const std::uint8_t*>(block.data());
        bytes.insert(bytes.end(), first, first + got);
    }
    try {
        return SummarizeChannels(bytes);
    } catch (const CMidiFileError&) {
        return std::nullopt;
    }
}

}  // namespace vorlane
