#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorlane {

// Where to look for a General MIDI SoundFont.
struct CSoundFontSearch {
    std::vector<std::filesystem::path> preferred;  // tried first, in this order
    std::vector<std::filesystem::path> folders;    // then any .sf2 or .sf3 in these
};

// Debian's places: the default-GM links that the SoundFont packages keep up to
// date (the .sf2 first: an .sf3 takes far longer to load), then the folders.
CSoundFontSearch DesktopSoundFontSearch();

// The first preferred file that exists, else the first SoundFont in the
// folders: folder by folder, .sf2 before .sf3, by name. Nothing when none is found.
std::optional<std::filesystem::path> LocateSoundFont(const CSoundFontSearch& search);

// What to tell a person when LocateSoundFont finds nothing.
std::string NoSoundFontMessage(const CSoundFontSearch& search);

}  // namespace vorlane
