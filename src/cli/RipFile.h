#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/midi/ChannelRip.h"
#include "core/midi/MelodyFinder.h"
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
    CChannelSet channels;  // those silenced: the ones asked for, and the melody's
    SMelody melody;        // when its melody was asked for
};

// A file whose melody was asked for where no channel carries one.
class CNoMelodyError : public std::runtime_error {
  public:
    CNoMelodyError() : std::runtime_error("no channel carries a melody") {}
};

// Reads `file` whole (a named pipe too, to its end). Throws CFileError when it
// cannot be read.
std::vector<std::uint8_t> ReadSong(const std::filesystem::path& file);

// Reads `file` as ReadSong() does and silences the channels
// in a copy of its bytes, exactly as the dialog's Rip Melody does for channel
// 9; with `melody`, the channel that carries its melody and those that double
// it too. Throws CFileError when it cannot be read, CMidiFileError when it is
// no Standard MIDI File, and CNoMelodyError when its melody was asked for and
// no channel carries one.
SRippedFile RipFile(const std::filesystem::path& file, CChannelSet channels, bool melody = false);

}  // namespace vorlane::cli
