#include "core/midi/ChannelStrips.h"

#include <algorithm>
#include <string>

#include "core/midi/MidiStatus.h"
#include "core/midi/SmfReader.h"

namespace vorlane {

namespace {

using smf::kNoteOff;
using smf::kNoteOn;

constexpr std::size_t kKeys = 128;
constexpr std::uint64_t kNotSounding = ~std::uint64_t{0};

// The notes of one track, each placed on its channel's strip as it ends: a
// note-on of a velocity above 0 starts a note, its key's note-off or note-on
// of velocity 0 on the same channel ends it, as does the key struck again or
// the end of the track.
class CStripWalk {
  public:
    CStripWalk(CChannelStrips& strips, const CTempoMap& tempo, std::int32_t lengthMs)
        : m_strips(strips), m_tempo(tempo), m_lengthMs(lengthMs), m_started(16 * kKeys) {}

    void Track(std::span<const std::uint8_t> file, const smf::CChunk& chunk) {
        std::fill(m_started.begin(), m_started.end(), kNotSounding);
        smf::CTrackReader reader(file, chunk);
        std::uint64_t lastTick = 0;
        while (const auto event = reader.Next()) {
            lastTick = event->tick;
            const std::uint8_t kind = event->status & 0xF0;
            if (!event->IsChannel() || (kind != kNoteOn && kind != kNoteOff)) {
                continue;
            }
            const std::size_t channel = event->status & 0x0F;
            const std::uint8_t key = file[event->dataOffset] & 0x7F;
            End(channel, key, event->tick);
            if (kind == kNoteOn && (file[event->dataOffset + 1] & 0x7F) > 0) {
                m_started[channel * kKeys + key] = event->tick;
            }
        }
        for (std::size_t channel = 0; channel < 16; ++channel) {
            for (std::uint8_t key = 0; key < kKeys; ++key) {
                End(channel, key, lastTick);
            }
        }
    }

  private:
    void End(std::size_t channel, std::uint8_t key, std::uint64_t tick) {
        std::uint64_t& started = m_started[channel * kKeys + key];
        if (started == kNotSounding) {
            return;
        }
        SChannelStrip& strip = m_strips[channel];
        if (strip.IsEmpty()) {
            strip.columns.resize(kStripColumns);
            strip.lowestKey = key;
            strip.highestKey = key;
        }
        strip.lowestKey = std::min(strip.lowestKey, key);
        strip.highestKey = std::max(strip.highestKey, key);
        const std::size_t last = ColumnAt(tick);
        for (std::size_t column = ColumnAt(started); column <= last; ++column) {
            strip.columns[column].set(key);
        }
        started = kNotSounding;
    }

    // The stretch of the song that `tick` falls in. Notes start and end in
    // bunches at one tick: the last answer is kept.
    std::size_t ColumnAt(std::uint64_t tick) {
        if (tick == m_lastTick) {
            return m_lastColumn;
        }
        const double ms = m_tempo.TicksToMs(tick);
        std::size_t column = 0;
        if (ms > 0.0 && m_lengthMs > 0) {
            column = std::min(
                static_cast<std::size_t>(ms * static_cast<double>(kStripColumns) / m_lengthMs),
                kStripColumns - 1);
        }
        m_lastTick = tick;
        m_lastColumn = column;
        return column;
    }

    CChannelStrips& m_strips;
    const CTempoMap& m_tempo;
    std::int32_t m_lengthMs;
    std::vector<std::uint64_t> m_started;  // by channel and key: the tick it sounds from
    std::uint64_t m_lastTick = 0;
    std::size_t m_lastColumn = 0;
};

}  // namespace

CChannelStrips MakeChannelStrips(std::span<const std::uint8_t> file, const CTempoMap& tempo,
                                 std::int32_t lengthMs) {
    CChannelStrips strips;
    CStripWalk walk(strips, tempo, lengthMs);
    smf::ForEachTrack(file, [&](const smf::CChunk& chunk) { walk.Track(file, chunk); });
    return strips;
}

const char* KeyName(std::uint8_t key) {
    static const std::array<std::string, 128> kNames = [] {
        constexpr std::array<const char*, 12> kPitchClasses = {"C",  "C#", "D",  "D#", "E",  "F",
                                                               "F#", "G",  "G#", "A",  "A#", "B"};
        std::array<std::string, 128> names;
        for (std::size_t each = 0; each < names.size(); ++each) {
            names[each] = std::string(kPitchClasses[each % 12]) +
                          std::to_string(static_cast<int>(each / 12) - 1);
        }
        return names;
    }();
    return kNames[key & 0x7F].c_str();
}

}  // namespace vorlane
