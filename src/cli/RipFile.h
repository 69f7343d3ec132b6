#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/midi/ChannelRip.h"
#include "render/FileRenderer.h"

namespace vorlane::cli {

// Where the results of one file go: a folder, and their names in it.
struct SResultNames {
    std::filesystem::path folder;  // as given: empty for the current folder
    std::string midi;              // the dialog's result name: NAME_01.EXT
    std::string audio;             // NAME_01.wav (.flac, .ogg); empty without a render
};

// Beside `file`, or in `outputFolder` when there is one.
SResultNames ResultNamesFor(const std::filesystem::path& file,
                            const std::optional<std::filesystem::path>& outputFolder,
                            std::optional<EAudioFileType> render);

struct SRippedFile {
    std::vector<std::uint8_t> bytes;  // the file with the channels silenced
    CRipResult rip;
};

// Reads `file` whole (a named pipe too, to its end). Throws CFileError when it
// cannot be read.
std::vector<std::uint8_t> ReadSong(const std::filesystem::path& file);

// Reads `file` as ReadSong() does and silences the channels
// in a copy of its bytes, exactly as the dialog's Rip Melody does for channel
// 9. Throws CFileError when it cannot be read and CMidiFileError when it is no
// Standard MIDI File.
SRippedFile RipFile(const std::filesystem::path& file, CChannelSet channels);

}  // namespace vorlane::cli
