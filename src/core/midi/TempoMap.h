#pragma once

#include <cstdint>
#include <vector>

namespace vorlane {

// Converts between MIDI ticks and milliseconds through a file's tempo changes.
class CTempoMap {
public:
    CTempoMap() = default;
    // ticksPerQuarter: the header's division (metrical timing only).
    explicit CTempoMap(std::uint16_t ticksPerQuarter);

    // Adds a tempo change (microseconds per quarter note) at a tick. Changes may
    // come in any order; a later change at the same tick wins, as in playback.
    void AddTempo(std::uint64_t tick, std::uint32_t microsecondsPerQuarter);

    double TicksToMs(std::uint64_t tick) const;
    std::uint64_t MsToTicks(double ms) const;

    std::uint16_t TicksPerQuarter() const { return m_ticksPerQuarter; }

private:
    struct CTempoChange {
        std::uint64_t tick;
        std::uint32_t microsecondsPerQuarter;
    };
    std::uint16_t m_ticksPerQuarter = 480;
    std::vector<CTempoChange> m_changes;  // sorted by tick
};

}  // namespace vorlane
