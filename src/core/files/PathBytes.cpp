/*
 * Rebuilds the path name by name from the left, since a folder must be in its true bytes before it
 * can be listed for the next name; text without U+FFFD is returned without touching the disk.
 */
#include "core/files/PathBytes.h"

#include <string>
#include <vector>

#include "core/files/FileError.h"
#include "core/files/PlatformFile.h"

namespace vorlane {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

}  // namespace

std::optional<fs::path> PathFromShownText(
    std::string_view utf8, const std::function<std::string(std::string_view bytes)>& decode,
    std::error_code& error) {
    error.clear();
    if (utf8.find(kReplacementCharacter) == std::string_view::npos) {
        return fs::path(std::string(utf8));
    }
    fs::path bytes;
    for (const fs::path& shown : fs::path(std::string(utf8))) {
        const std::string& name = shown.native();
        if (name.find(kReplacementCharacter) == std::string::npos) {
            bytes /= shown;
            continue;
        }
        // Not passed on to the caller: a folder that cannot be opened gives no names, so the shown
        // name is kept.
        std::error_code listError;
        std::vector<std::string> matches;
        for (std::string& entry : platform::NamesIn(bytes, listError)) {
            if (decode(entry) == name) {
                matches.push_back(std::move(entry));
            }
        }
        // Names that differ only in one bad byte, say E8 and E9, can both decode to the same text.
        if (matches.size() > 1) {
            error = EFileProblem::AmbiguousName;
            return std::nullopt;
        }
        bytes /= matches.empty() ? name : matches.front();
    }
    return bytes;
}

}  // namespace vorlane
