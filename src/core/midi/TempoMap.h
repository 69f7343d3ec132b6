#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorlane {

// Converts between MIDI ticks and milliseconds through a file's tempo changes.
class CTempoMap {
  public:
    CTempoMap() = default;
    // ticksPerQuarter: the header's division (metrical timing only); 0 throws
    // std::invalid_argument.
    explicit CTempoMap(std::uint16_t ticksPerQuarter);

    // Adds a tempo change (microseconds per quarter note) at a tick. Changes may
    // come in any order; a later change at the same tick wins, as in playback.
    void AddTempo(std::uint64_t tick, std::uint32_t microsecondsPerQuarter);

    double TicksToMs(std::uint64_t tick) const;
    // Microseconds per quarter note in force just before `tick`, as the last
    // change before it set them: what a piece played from `tick` starts with.
    std::uint32_t TempoBefore(std::uint64_t tick) const;
    // Rounded to the nearest tick; 0 for negative or NaN times.
    std::uint64_t MsToTicks(double ms) const;

    std::uint16_t TicksPerQuarter() const { return m_ticksPerQuarter; }

  private:
    struct CTempoChange {
        std::uint64_t tick;
        std::uint32_t microsecondsPerQuarter;
        // Microseconds times ticks per quarter from tick 0 to this change: a
        // whole number, exact in a long double below 2^64, so no drift.
        long double scaledMicrosecondsBefore;
    };

    void UpdateFrom(std::size_t index);
    std::uint16_t m_ticksPerQuarter = 480;
    std::vector<CTempoChange> m_changes;  // sorted by tick
};

}  // namespace vorlane
