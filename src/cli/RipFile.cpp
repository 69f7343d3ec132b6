#include "cli/RipFile.h"

#include <span>
#include <system_error>

#include "core/files/PlatformFile.h"
#include "core/files/WorkingCopy.h"

namespace vorlane::cli {

namespace fs = std::filesystem;

namespace {

// Room beyond the size the file had when opened, to meet its end in one read.
constexpr std::size_t kReadStep = std::size_t{1} << 16;

[[noreturn]] void FailToRead(const std::error_code& error) {
    // The platform layer refuses folders, pipes and devices with this code.
    if (error == std::errc::invalid_argument) {
        throw CFileError("cannot read it: it is a folder or a special file, not a MIDI file");
    }
    throw CFileError("cannot read it: " + error.message());
}

}  // namespace

SResultNames ResultNamesFor(const fs::path& file, const std::optional<fs::path>& outputFolder,
                            std::optional<EAudioFileType> render) {
    SResultNames names;
    names.folder = outputFolder ? *outputFolder : file.parent_path();
    names.midi = ResultName(file.filename().string());
    if (render) {
        names.audio = fs::path(names.midi)
                          .replace_extension(std::string(AudioFileExtension(*render)))
                          .string();
    }
    return names;
}

std::vector<std::uint8_t> ReadInputFile(const fs::path& file) {
    platform::SOpened opened = platform::OpenForReading(file);
    if (opened.error) {
        FailToRead(opened.error);
    }
    platform::SFileStatus status;
    if (auto error = opened.file.Status(status)) {
        FailToRead(error);
    }
    // Sized for the file as it is now, one step more to meet the end without
    // growing; a file that grows meanwhile is read to its new end.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.size) + kReadStep);
    std::size_t used = 0;
    for (;;) {
        if (bytes.size() - used < kReadStep) {
            bytes.resize(used + kReadStep);
        }
        std::size_t got = 0;
        if (auto error =
                opened.file.ReadSome(std::as_writable_bytes(std::span(bytes).subspan(used)), got)) {
            FailToRead(error);
        }
        if (got == 0) {
            bytes.resize(used);
            return bytes;
        }
        used += got;
    }
}

SRippedFile RipFile(const fs::path& file, CChannelSet channels) {
    SRippedFile ripped;
    ripped.bytes = ReadInputFile(file);
    ripped.rip = RipChannels(ripped.bytes, channels);
    return ripped;
}

}  // namespace vorlane::cli
