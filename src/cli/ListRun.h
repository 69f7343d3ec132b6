#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "core/midi/ChannelSummary.h"
#include "core/midi/MelodyFinder.h"

namespace vorlane::cli {

// One line of the list, without its newline, tab-separated: the file as given,
// the channel (1 to 16), its notes, its instrument, its track's name (empty
// when none) and its part in the melody: "melody", "doubling" or empty.
std::string ListLine(const std::string& file, const SChannelSummary& summary, EMelodyRole role);

// vorlane-rip --list: for each file in order, a line on `out` for each channel
// that plays notes, in channel order; nothing else goes to `out`. A file that
// cannot be read or is no Standard MIDI File is reported on `err` as a rip
// reports it, and the others go on. Returns kExitDone, or kExitSomeFailed when
// a file was reported.
int RunList(const std::vector<std::filesystem::path>& files, std::ostream& out, std::ostream& err);

}  // namespace vorlane::cli
