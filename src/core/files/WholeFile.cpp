#include "core/files/WholeFile.h"

#include <algorithm>
#include <span>

#include "core/files/FileError.h"

namespace vorlane {

namespace {

// What is read past the size the file had when opened, a step at a time: a
// pipe, or a file that grows meanwhile.
constexpr std::size_t kReadStep = std::size_t{1} << 16;

}  // namespace

SWholeFile ReadRest(const platform::CFile& file, const SReadLimits& limits) {
    SWholeFile whole;
    platform::SFileStatus status;
    if ((whole.error = file.Status(status))) {
        return whole;
    }
    // One byte more than the size, to meet the end without growing.
    const std::size_t expected = std::min<std::uint64_t>(status.size, limits.largest);
    whole.bytes.resize(expected + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == whole.bytes.size()) {
            whole.bytes.resize(used + kReadStep);
        }
        std::size_t got = 0;
        const auto room = std::as_writable_bytes(std::span(whole.bytes).subspan(used));
        if ((whole.error = file.ReadSome(room, got))) {
            whole.bytes.clear();
            return whole;
        }
        if (got == 0) {
            whole.bytes.resize(used);
            return whole;
        }
        used += got;
        if (used > limits.largest) {
            whole.bytes.clear();
            whole.error = EFileProblem::TooLarge;
            return whole;
        }
    }
}

SWholeFile ReadWholeFile(const std::filesystem::path& path, const SReadLimits& limits) {
    const platform::SOpened opened = platform::OpenForReading(path, limits.namedPipesToo);
    if (opened.error) {
        return {{}, opened.error};
    }
    return ReadRest(opened.file, limits);
}

}  // namespace vorlane
