/*
 * Names a song's results, reads its bytes and silences channels in them. RipFile() gets the bytes
 * from ReadSong(), adds the melody's channels to the set when asked, and only then rips those
 * bytes in place. Every failure leaves as an exception, so no half-filled SRippedFile is returned.
 */
#include "cli/RipFile.h"

#include <system_error>

#include "core/files/FileError.h"
#include "core/files/WholeFile.h"
#include "core/files/WorkingCopy.h"

namespace vorlane::cli {

namespace fs = std::filesystem;

SResultNames ResultNamesFor(const fs::path& file, const std::optional<fs::path>& outputFolder,
                            std::optional<EAudioFileType> render) {
    SResultNames names;
    names.folder = outputFolder ? *outputFolder : file.parent_path();
    names.midi = ResultName(file.filename().native());
    // Only the last extension changes: song_01.mid rendered to WAV gives song_01.wav. A name that
    // ends in .wav already comes out equal to names.midi.
    if (render) {
        names.audio = fs::path(names.midi)
                          .replace_extension(std::string(AudioFileExtension(*render)))
                          .native();
    }
    return names;
}

std::vector<std::uint8_t> ReadSong(const fs::path& file) {
    SWholeFile whole = ReadWholeFile(file, {.namedPipesToo = true});
    if (whole.error == std::errc::is_a_directory || whole.error == EFileProblem::Device) {
        throw CFileError("cannot read it: it is a folder or a special file, not a MIDI file");
    }
    if (whole.error) {
        throw CFileError("cannot read it: " + whole.error.message());
    }
    return std::move(whole.bytes);
}

SRippedFile RipFile(const fs::path& file, CChannelSet channels, bool melody) {
    SRippedFile ripped;
    ripped.bytes = ReadSong(file);
    ripped.channels = channels;
    if (melody) {
        ripped.melody = FindMelody(ripped.bytes);
        if (!ripped.melody.IsFound()) {
            throw CNoMelodyError();
        }
        // Joined before the rip, so that one call silences both sets.
        ripped.channels |= ripped.melody.Channels();
    }
    ripped.rip = RipChannels(ripped.bytes, ripped.channels);
    return ripped;
}

}  // namespace vorlane::cli
