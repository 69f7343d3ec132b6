#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorlane {

// One place to look for a General MIDI SoundFont: a file, taken when it
// exists, or a folder, which gives its first SoundFont (.sf2 before .sf3, by name).
struct SSoundFontPlace {
    std::filesystem::path path;
    bool isFolder = false;
};

// Where to look, in order.
struct CSoundFontSearch {
    std::vector<SSoundFontPlace> places;
};

// The user's data folder first, then the system's ($XDG_DATA_HOME, default
// ~/.local/share, then each of $XDG_DATA_DIRS, default /usr/local/share and
// /usr/share). In each: the default-GM links that Debian's SoundFont packages
// keep up to date (the .sf2 first: an .sf3 takes far longer to load), then
// any SoundFont in sounds/sf2, sounds/sf3 and soundfonts. So a SoundFont that
// a person puts in ~/.local/share/sounds/sf2 is used without any setting.
// Reads the environment: call it before starting threads that could change it.
CSoundFontSearch DesktopSoundFontSearch();

// The first place that gives a SoundFont. Nothing when none does.
std::optional<std::filesystem::path> LocateSoundFont(const CSoundFontSearch& search);

// What to tell a person when LocateSoundFont finds nothing.
std::string NoSoundFontMessage(const CSoundFontSearch& search);

}  // namespace vorlane
