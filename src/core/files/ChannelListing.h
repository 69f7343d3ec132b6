#pragma once

#include <filesystem>
#include <optional>

#include "core/midi/ChannelSummary.h"

namespace vorlane {

// What each channel of the MIDI file at `file` plays; nothing when the file
// cannot be read or is no MIDI file.
std::optional<CChannelSummaries> ReadChannelSummaries(const std::filesystem::path& file);

}  // namespace vorlane
