#include "cli/RipReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vorlane::cli {

namespace {

std::string Notes(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " note" : " notes");
}

}  // namespace

std::string SilencedText(const CRipResult& rip, CChannelSet channels) {
    std::size_t total = 0;
    std::string each;
    std::string lastChannel;
    for (std::size_t index = 0; index < channels.size(); ++index) {
        if (!channels.test(index)) {
            continue;
        }
        total += rip.silencedNotes[index];
        lastChannel = std::to_string(index + 1);
        each += (each.empty() ? "" : ", ") + std::to_string(rip.silencedNotes[index]) +
                " on channel " + lastChannel;
    }
    if (channels.count() == 1) {
        return Notes(total) + " silenced on channel " + lastChannel;
    }
    return Notes(total) + " silenced: " + each;
}

std::string DurationText(double seconds) {
    const auto whole = static_cast<long long>(std::llround(std::max(seconds, 0.0)));
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

std::string DoneLine(const std::string& file, const std::vector<std::string>& results,
                     const std::string& silenced) {
    std::string line = file + " ->";
    for (std::size_t index = 0; index < results.size(); ++index) {
        line += (index == 0 ? " " : ", ") + results[index];
    }
    return line + ": " + silenced;
}

}  // namespace vorlane::cli
