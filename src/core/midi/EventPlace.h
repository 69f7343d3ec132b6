#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>

namespace vorlane {

// Where an event stands when the tracks of a file play together: by tick, at
// the same tick in the order of the track chunks, in a track in its own order.
struct SEventPlace {
    std::uint64_t tick = 0;
    std::size_t track = 0;
    std::size_t event = 0;  // its index in its track

    auto operator<=>(const SEventPlace&) const = default;
};

}  // namespace vorlane
