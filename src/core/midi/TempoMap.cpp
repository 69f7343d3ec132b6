/*
 * Converts between ticks and milliseconds across tempo changes. m_changes is kept sorted by tick
 * with one entry per tick, and each entry stores the time elapsed before it, so a conversion is a
 * binary search plus one stretch at a constant tempo. That time is in microseconds times ticks per
 * quarter, and TicksToMs divides only at the end, so the sums gather no rounding from division.
 */
#include "core/midi/TempoMap.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace vorlane {

namespace {

// 120 beats per minute until the file says otherwise.
constexpr std::uint32_t kDefaultMicrosecondsPerQuarter = 500000;

long double Scaled(std::uint64_t ticks, std::uint32_t microsecondsPerQuarter) {
    return static_cast<long double>(ticks) * microsecondsPerQuarter;
}

}  // namespace

CTempoMap::CTempoMap(std::uint16_t ticksPerQuarter) : m_ticksPerQuarter(ticksPerQuarter) {
    if (ticksPerQuarter == 0) {
        throw std::invalid_argument("a tempo map needs at least 1 tick per quarter note");
    }
}

// Changes may come in any order; a second one at the same tick replaces the first.
void CTempoMap::AddTempo(std::uint64_t tick, std::uint32_t microsecondsPerQuarter) {
    const auto at =
        std::lower_bound(m_changes.begin(), m_changes.end(), tick,
                         [](const CTempoChange& c, std::uint64_t t) { return c.tick < t; });
    // Taken before the insertion, which invalidates `at`.
    const auto index = static_cast<std::size_t>(at - m_changes.begin());
    if (at != m_changes.end() && at->tick == tick) {
        at->microsecondsPerQuarter = microsecondsPerQuarter;
    } else {
        m_changes.insert(at, CTempoChange{tick, microsecondsPerQuarter, 0});
    }
    UpdateFrom(index);
}

// Recomputes the running sums from `index` on; changes mostly come in order,
// so this is usually the last one only.
void CTempoMap::UpdateFrom(std::size_t index) {
    for (std::size_t i = index; i < m_changes.size(); ++i) {
        CTempoChange& change = m_changes[i];
        if (i == 0) {
            // The default tempo holds up to the first change; one at tick 0 leaves nothing before
            // it.
            change.scaledMicrosecondsBefore = Scaled(change.tick, kDefaultMicrosecondsPerQuarter);
        } else {
            const CTempoChange& previous = m_changes[i - 1];
            change.scaledMicrosecondsBefore =
                previous.scaledMicrosecondsBefore +
                Scaled(change.tick - previous.tick, previous.microsecondsPerQuarter);
        }
    }
}

// With 480 ticks per quarter and a change to 250000 at tick 960, tick 1440 gives 960 * 500000 +
// 480 * 250000 = 600000000, divided by 480000: 1250 ms.
double CTempoMap::TicksToMs(std::uint64_t tick) const {
    const auto after =
        std::upper_bound(m_changes.begin(), m_changes.end(), tick,
                         [](std::uint64_t t, const CTempoChange& c) { return t < c.tick; });
    long double scaled = Scaled(tick, kDefaultMicrosecondsPerQuarter);
    if (after != m_changes.begin()) {
        const CTempoChange& change = *(after - 1);
        scaled = change.scaledMicrosecondsBefore +
                 Scaled(tick - change.tick, change.microsecondsPerQuarter);
    }
    return static_cast<double>(scaled / (1000.0L * m_ticksPerQuarter));
}

// A change exactly at `tick` doesn't count: with one at 960, asking for 960 gives the tempo before
// it, and 961 the new one.
std::uint32_t CTempoMap::TempoBefore(std::uint64_t tick) const {
    const auto after =
        std::lower_bound(m_changes.begin(), m_changes.end(), tick,
                         [](const CTempoChange& c, std::uint64_t t) { return c.tick < t; });
    return after == m_changes.begin() ? kDefaultMicrosecondsPerQuarter
                                      : (after - 1)->microsecondsPerQuarter;
}

std::uint64_t CTempoMap::MsToTicks(double ms) const {
    // Written this way round so that NaN gives 0 too.
    if (!(ms > 0)) {
        return 0;
    }
    const long double scaled = static_cast<long double>(ms) * 1000.0L * m_ticksPerQuarter;
    // The stored times never decrease, which the search relies on. Where several changes share one
    // time, after a tempo of 0, the last of them is taken.
    const auto after = std::partition_point(
        m_changes.begin(), m_changes.end(),
        [&](const CTempoChange& c) { return c.scaledMicrosecondsBefore <= scaled; });
    long double ticks = scaled / kDefaultMicrosecondsPerQuarter;
    if (after != m_changes.begin()) {
        const CTempoChange& change = *(after - 1);
        if (change.microsecondsPerQuarter == 0) {
            return change.tick;  // later ticks take no time: none lies further on
        }
        // The inverse of TicksToMs: 1250 ms in the example there gives 960 + 120000000 / 250000 =
        // 1440.
        ticks = change.tick +
                (scaled - change.scaledMicrosecondsBefore) / change.microsecondsPerQuarter;
    }
    const long double rounded = std::floor(ticks + 0.5L);
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    // Checked before the cast, because converting a value out of range is undefined; an infinite
    // result ends here as well.
    if (rounded >= static_cast<long double>(kMax)) {
        return kMax;
    }
    return static_cast<std::uint64_t>(rounded);
}

}  // namespace vorlane
