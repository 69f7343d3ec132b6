#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <system_error>
#include <vector>

#include "core/files/PlatformFile.h"

namespace vorlane {

// What a reader takes: its size policy, and what else than a regular file.
struct SReadLimits {
    std::size_t largest = std::numeric_limits<std::size_t>::max();  // bytes
    bool namedPipesToo = false;  // a named pipe or a socket is read to its end as well
};

// A whole file, or why it could not be read: the system's reason (missing,
// unreadable), NotAFile() for a folder, a pipe or a device, or
// EFileProblem::TooLarge past `largest`.
struct SWholeFile {
    std::vector<std::uint8_t> bytes;
    std::error_code error;
};

// Opens `path`, reads it to its end, however long it has become since it was
// opened, and closes it at once. The bytes go straight into the result, sized
// for the file as it is when opened.
[[nodiscard]] SWholeFile ReadWholeFile(const std::filesystem::path& path,
                                       const SReadLimits& limits = {});

// The same for a file open already, from its current position.
[[nodiscard]] SWholeFile ReadRest(const platform::CFile& file, const SReadLimits& limits = {});

}  // namespace vorlane
