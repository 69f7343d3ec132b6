// Runs the fuzz targets' checks over every file of the folders given: the
// committed seeds and the inputs that once crashed a target. Folders after
// "--" are read only when they exist. A broken check traps, as in the fuzzer.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzChecks.h"

namespace {

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::filesystem::path> files;
    bool optional = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            optional = true;
            continue;
        }
        if (!std::filesystem::is_directory(arg)) {
            if (optional) {
                continue;
            }
            std::fprintf(stderr, "error: no folder %s\n", arg.c_str());
            return 1;
        }
        for (const auto& entry : std::filesystem::directory_iterator(arg)) {
            if (entry.is_regular_file() && entry.path().filename().string().front() != '.') {
                files.push_back(entry.path());
            }
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "error: no input files\n");
        return 1;
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::fprintf(stderr, "%s\n", file.string().c_str());
        const std::vector<std::uint8_t> bytes = ReadFile(file);
        vorlane::fuzz::CheckSmfWalk(bytes);
        vorlane::fuzz::CheckPlayerOpen(bytes);
    }
    std::printf("%zu files passed the fuzz checks\n", files.size());
    return 0;
}
