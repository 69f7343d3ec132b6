#pragma once

#include <cstddef>
#include <cstdint>
#include <tuple>

namespace vorlane {

// Where an event stands when the tracks of a file play together: by tick, at
// the same tick in the order of the track chunks, in a track in its own order.
struct SEventPlace {
    std::uint64_t tick = 0;
    std::size_t track = 0;
    std::size_t event = 0;  // its index in its track

    bool operator<(const SEventPlace& other) const {
        return std::tie(tick, track, event) < std::tie(other.tick, other.track, other.event);
    }
};

}  // namespace vorlane
