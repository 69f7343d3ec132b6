/*
 * Puts note counts, channels, lengths and result names into words, and leaves the printing to the
 * caller. Note counts and channel sets are indexed from 0, while the wording and SMelody number
 * channels from 1, so both silenced texts convert between the two. DoneLine() sets a ready-made
 * phrase about the silenced notes after the names of the results.
 */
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
    // With a single channel the total is that channel's own count, so the list in `each` would
    // only repeat it.
    if (channels.count() == 1) {
        return Notes(total) + " silenced on channel " + lastChannel;
    }
    return Notes(total) + " silenced: " + each;
}

std::string MelodySilencedText(const CRipResult& rip, const SMelody& melody, CChannelSet others) {
    // Takes a channel from 1 up: 0 would wrap round to a huge index.
    const auto count = [&rip](int channel) {
        return rip.silencedNotes[static_cast<std::size_t>(channel - 1)];
    };
    std::string text = Notes(count(melody.channel)) + " silenced on channel " +
                       std::to_string(melody.channel) + " (melody)";
    for (int channel = 1; channel <= 16; ++channel) {
        const EMelodyRole role = melody.RoleOf(channel);
        if (role == EMelodyRole::Doubling) {
            text += ", " + std::to_string(count(channel)) + " on channel " +
                    std::to_string(channel) + " (doubling)";
        }
    }
    for (int channel = 1; channel <= 16; ++channel) {
        // The channels asked for may include the melody's or a doubling, which are named above.
        // With 4 and 10 asked for and the melody on 4, this adds only channel 10.
        if (others.test(static_cast<std::size_t>(channel - 1)) &&
            melody.RoleOf(channel) == EMelodyRole::None) {
            text +=
                ", " + std::to_string(count(channel)) + " on channel " + std::to_string(channel);
        }
    }
    return text;
}

std::string DurationText(double seconds) {
    // Rounded before it is split, so the seconds never reach 60: 59.6 becomes 60 and shows as
    // 1:00. A negative length shows as 0:00.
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
