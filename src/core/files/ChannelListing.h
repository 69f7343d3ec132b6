#pragma once

#include <filesystem>
#include <optional>

#include "core/midi/ChannelSummary.h"
#include "core/midi/MelodyFinder.h"

namespace vorlane {

// What each channel of the MIDI file at `file` plays; nothing when the file
// cannot be read or is no MIDI file.
std::optional<CChannelSummaries> ReadChannelSummaries(const std::filesystem::path& file);

// What each channel plays and which carry the melody (SMelody::RoleOf marks
// each channel: melody, doubling or none), from one read of the file; nothing
// when it cannot be read or is no MIDI file.
struct SChannelListing {
    CChannelSummaries summaries;
    SMelody melody;
};
std::optional<SChannelListing> ReadChannelListing(const std::filesystem::path& file);

}  // namespace vorlane
