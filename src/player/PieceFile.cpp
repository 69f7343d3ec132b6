#include "player/PieceFile.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "core/files/PlatformFile.h"
#include "core/midi/MidiFileError.h"
#include "player/PlayerError.h"

namespace vorlane {

namespace {

// Far beyond any real MIDI file: a larger file is surely something else.
constexpr std::size_t kLargestFile = std::size_t{64} * 1024 * 1024;
constexpr std::size_t kReadStep = 65536;

std::string Quoted(const std::filesystem::path& file) {
    return "\"" + file.string() + "\"";
}

[[noreturn]] void ThrowOpenError(const std::filesystem::path& file, std::error_code error) {
    if (error == std::errc::invalid_argument) {  // there is something, but no plain file
        std::error_code ignored;
        if (std::filesystem::is_directory(file, ignored)) {
            throw CPlayerError(Quoted(file) + " is a folder, not a MIDI file.");
        }
        throw CPlayerError(Quoted(file) +
                           " is not a regular file (a pipe or a device), so it cannot be a "
                           "MIDI file.");
    }
    throw CPlayerError("Cannot open " + Quoted(file) + ": " + error.message() + ".");
}

[[noreturn]] void ThrowReadError(const std::filesystem::path& file, std::error_code error) {
    throw CPlayerError("Cannot read " + Quoted(file) + ": " + error.message() + ".");
}

// Reads up to the end, however long the file has become since it was opened:
// straight into the result, sized for the file as it is, one byte more to meet
// the end without growing.
std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& file) {
    const platform::SOpened opened = platform::OpenForReading(file);
    if (opened.error) {
        ThrowOpenError(file, opened.error);
    }
    platform::SFileStatus status;
    if (const std::error_code error = opened.file.Status(status)) {
        ThrowReadError(file, error);
    }
    std::vector<std::uint8_t> bytes(std::min(static_cast<std::size_t>(status.size), kLargestFile) +
                                    1);
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            bytes.resize(used + kReadStep);
        }
        std::size_t got = 0;
        const auto room = std::as_writable_bytes(std::span(bytes).subspan(used));
        if (const std::error_code error = opened.file.ReadSome(room, got)) {
            ThrowReadError(file, error);
        }
        if (got == 0) {
            bytes.resize(used);
            return bytes;
        }
        used += got;
        if (used > kLargestFile) {
            throw CPlayerError(Quoted(file) + " is larger than " +
                               std::to_string(kLargestFile / (std::size_t{1024} * 1024)) +
                               " MB: too large to be a MIDI file.");
        }
    }
}

}  // namespace

CPlayableMidi LoadPiece(const std::filesystem::path& file) {
    const std::vector<std::uint8_t> bytes = ReadWholeFile(file);
    try {
        return PreparePlayableMidi(bytes);
    } catch (const CMidiFileError& error) {
        throw CPlayerError(Quoted(file) + " cannot be played: " + error.what());
    }
}

}  // namespace vorlane
