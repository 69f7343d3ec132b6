/*
 * Builds an ordered list of places from the environment's data folders and returns the first
 * usable SoundFont in them. A file place must be a regular file that is not empty; a folder place
 * is listed, filtered by extension and sorted, and gives its first. Contents are not read here,
 * and file system errors count as nothing found rather than being thrown.
 */
#include "synth/SoundFontLocator.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace vorlane {

namespace fs = std::filesystem;

namespace {

std::string LowerExtension(const fs::path& file) {
    std::string extension = file.extension().string();
    // Through unsigned char, because std::tolower is undefined for negative values, which a plain
    // char may hold for bytes above 0x7F.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

bool IsSoundFontFile(const fs::path& file) {
    std::error_code error;
    // `error` is tested last: when file_size fails it returns the largest value, which would pass
    // the test for more than 0.
    return fs::is_regular_file(file, error) && fs::file_size(file, error) > 0 && !error;
}

// The SoundFonts of one folder, .sf2 before .sf3, each kind by name. A folder
// that is missing or unreadable simply has none.
std::vector<fs::path> SoundFontsIn(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code error;
    // The error_code forms do not throw on a file system error; one midway ends the loop and keeps
    // what was found so far.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string extension = LowerExtension(it->path());
        if ((extension == ".sf2" || extension == ".sf3") && IsSoundFontFile(it->path())) {
            found.push_back(it->path());
        }
    }
    std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
        const bool aIsSf2 = LowerExtension(a) == ".sf2";
        const bool bIsSf2 = LowerExtension(b) == ".sf2";
        // The kind decides before the name: "b.sf2" comes before "a.sf3".
        return aIsSf2 != bIsSf2 ? aIsSf2 : a.filename() < b.filename();
    });
    return found;
}

std::string Environment(const char* name) {
    // Read on the thread that makes the player, before the player starts any
    // thread of its own; nothing in the program changes its environment.
    const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe)
    return value != nullptr ? value : "";
}

// The XDG base directories for data, most important first. Relative paths
// are invalid there and ignored.
std::vector<fs::path> DataFolders() {
    std::vector<fs::path> folders;
    const fs::path home = Environment("HOME");
    const fs::path dataHome = Environment("XDG_DATA_HOME");
    // An unset variable gives an empty path, which is not absolute, so unset and relative values
    // both fall back to HOME. Without an absolute HOME either, there is no user folder.
    if (dataHome.is_absolute()) {
        folders.push_back(dataHome);
    } else if (home.is_absolute()) {
        folders.push_back(home / ".local/share");
    }
    std::string dataDirs = Environment("XDG_DATA_DIRS");
    if (dataDirs.empty()) {
        dataDirs = "/usr/local/share:/usr/share";
    }
    for (std::string_view rest = dataDirs; !rest.empty();) {
        // Without a colon, find gives npos and the minimum takes the whole rest. "/a:/b" gives
        // "/a" and drops three characters, then gives "/b" and drops two; the second minimum keeps
        // remove_prefix within the text.
        const std::size_t colon = std::min(rest.find(':'), rest.size());
        const fs::path folder(rest.substr(0, colon));
        if (folder.is_absolute()) {
            folders.push_back(folder);
        }
        rest.remove_prefix(std::min(colon + 1, rest.size()));
    }
    return folders;
}

}  // namespace

CSoundFontSearch DesktopSoundFontSearch() {
    CSoundFontSearch search;
    // All five places of one data folder come before those of the next, so a user's .sf3 wins over
    // a system .sf2.
    for (const fs::path& data : DataFolders()) {
        search.places.push_back({data / "sounds/sf2/default-GM.sf2", false});
        search.places.push_back({data / "sounds/sf3/default-GM.sf3", false});
        search.places.push_back({data / "sounds/sf2", true});
        search.places.push_back({data / "sounds/sf3", true});
        search.places.push_back({data / "soundfonts", true});
    }
    return search;
}

std::optional<fs::path> LocateSoundFont(const CSoundFontSearch& search) {
    for (const SSoundFontPlace& place : search.places) {
        if (!place.isFolder) {
            if (IsSoundFontFile(place.path)) {  // follows links; a dangling one does not count
                return place.path;
            }
            continue;
        }
        // A folder without a usable SoundFont does not end the search; the next place is tried.
        std::vector<fs::path> found = SoundFontsIn(place.path);
        if (!found.empty()) {
            return found.front();
        }
    }
    return std::nullopt;
}

std::string NoSoundFontMessage(const CSoundFontSearch& search) {
    std::string folders;
    for (const SSoundFontPlace& place : search.places) {
        // Single files are left out: in the desktop search they lie in folders that are named
        // anyway.
        if (place.isFolder) {
            folders += (folders.empty() ? "" : ", ") + place.path.string();
        }
    }
    return "No General MIDI SoundFont was found in " + folders +
           ": install the Debian package timgm6mb-soundfont (or fluid-soundfont-gm).";
}

}  // namespace vorlane
