/*
 * Picks a SoundFont by trying the preferred files in order, then the head of each folder's sorted
 * list, and words the message for when both come up empty. The places arrive in a
 * CSoundFontSearch, so the search itself holds no fixed paths. File system errors come back as
 * codes, and what cannot be read is passed over.
 */
#include "player/SoundFontLocator.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace vorlane {

namespace fs = std::filesystem;

namespace {

std::string LowerExtension(const fs::path& file) {
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

bool IsSoundFontFile(const fs::path& file) {
    std::error_code error;
    // A failed file_size returns the largest value, which passes the test above zero, so the error
    // has to be read last. Empty files do not count.
    return fs::is_regular_file(file, error) && fs::file_size(file, error) > 0 && !error;
}

// The SoundFonts of one folder, .sf2 before .sf3, each kind by name. A folder
// that is missing or unreadable simply has none.
std::vector<fs::path> SoundFontsIn(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code error;
    // An error midway ends the loop and keeps what was found so far.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string extension = LowerExtension(it->path());
        if ((extension == ".sf2" || extension == ".sf3") && IsSoundFontFile(it->path())) {
            found.push_back(it->path());
        }
    }
    std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
        const bool aIsSf2 = LowerExtension(a) == ".sf2";
        const bool bIsSf2 = LowerExtension(b) == ".sf2";
        // So b.sf2 comes before a.sf3, while a.sf2 comes before b.sf2.
        return aIsSf2 != bIsSf2 ? aIsSf2 : a.filename() < b.filename();
    });
    return found;
}

}  // namespace

CSoundFontSearch DesktopSoundFontSearch() {
    return {{"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf3/default-GM.sf3"},
            {"/usr/share/sounds/sf2", "/usr/share/sounds/sf3", "/usr/share/soundfonts"}};
}

std::optional<fs::path> LocateSoundFont(const CSoundFontSearch& search) {
    for (const fs::path& file : search.preferred) {
        if (IsSoundFontFile(file)) {  // follows links; a dangling one does not count
            return file;
        }
    }
    // Folder order outweighs the kind: an .sf3 in the first folder wins over an .sf2 in the
    // second.
    for (const fs::path& folder : search.folders) {
        std::vector<fs::path> found = SoundFontsIn(folder);
        if (!found.empty()) {
            return found.front();
        }
    }
    return std::nullopt;
}

std::string NoSoundFontMessage(const CSoundFontSearch& search) {
    std::string folders;
    for (const fs::path& folder : search.folders) {
        folders += (folders.empty() ? "" : ", ") + folder.string();
    }
    return "No General MIDI SoundFont was found in " + folders +
           ": install the Debian package timgm6mb-soundfont (or fluid-soundfont-gm).";
}

}  // namespace vorlane
