#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/midi/SmfReader.h"

namespace vorlane {

// The events of a file's tracks in the order they play together (the order of
// SEventPlace): by tick, at the same tick in the order of the track chunks, in
// a track in its own order. Each track is read by the one walk, as far as it
// reads.
class CPlaceWalk {
  public:
    // From the start of every track chunk of `file`.
    explicit CPlaceWalk(std::span<const std::uint8_t> file);
    // From where each track stood (Positions() of a walk over the same bytes).
    CPlaceWalk(std::span<const std::uint8_t> file,
               const std::vector<smf::CTrackReader::SPosition>& positions);

    // The next event and its track's index; none past the last.
    const smf::CEvent* Next() const;
    std::size_t NextTrack() const;
    // Goes past the next event.
    void Advance();
    // Each track before its next event (after its last when it has none).
    std::vector<smf::CTrackReader::SPosition> Positions() const;

  private:
    struct STrack {
        smf::CTrackReader reader;
        smf::CTrackReader::SPosition before;  // of `next`
        std::optional<smf::CEvent> next;
    };

    // A track with a next event, by where that event plays.
    struct SNext {
        std::uint64_t tick = 0;
        std::size_t track = 0;
        bool operator<(const SNext& other) const {
            return tick != other.tick ? tick < other.tick : track < other.track;
        }
    };

    void Read(STrack& track);
    void Start();
    void SiftDown();

    std::vector<STrack> m_tracks;
    std::vector<SNext> m_heap;  // the earliest on top
};

}  // namespace vorlane
