/*
 * Reads a file whole and sums up its channels, with or without its melody. A failed read and a
 * CMidiFileError both end as an empty optional, so a caller cannot tell them apart; other
 * exceptions pass through.
 */
#include "core/files/ChannelListing.h"

#include "core/files/WholeFile.h"
#include "core/midi/MidiFileError.h"

namespace vorlane {

std::optional<CChannelSummaries> ReadChannelSummaries(const std::filesystem::path& file) {
    // Unlike ReadSong(), this does not ask for named pipes.
    const SWholeFile whole = ReadWholeFile(file);
    if (whole.error) {
        return std::nullopt;
    }
    try {
        return SummarizeChannels(whole.bytes);
    } catch (const CMidiFileError&) {
        return std::nullopt;
    }
}

std::optional<SChannelListing> ReadChannelListing(const std::filesystem::path& file) {
    const SWholeFile whole = ReadWholeFile(file);
    if (whole.error) {
        return std::nullopt;
    }
    try {
        return SChannelListing{SummarizeChannels(whole.bytes), FindMelody(whole.bytes)};
    } catch (const CMidiFileError&) {
        return std::nullopt;
    }
}

}  // namespace vorlane
