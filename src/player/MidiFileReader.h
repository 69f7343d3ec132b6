#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace vorlane {

// Reads a whole file into memory and closes it at once, so that the file stays
// free to be rewritten or renamed while its contents play. Throws CPlayerError
// naming the file and the system's reason (missing, unreadable, a folder, ...).
std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& file);

}  // namespace vorlane
