#include "core/midi/Skyline.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <vector>

namespace vorlane {

namespace {

constexpr std::size_t kMostSlots = std::size_t{1} << 15;
constexpr std::uint8_t kSilent = 0xFF;  // no key: keys go up to 127
constexpr std::size_t kChannels = 16;
constexpr std::size_t kNoBar = std::numeric_limits<std::size_t>::max();

std::uint64_t NoteEnd(const SNote& note) {
    return std::max(note.End(), note.start + 1);  // a note of no length still sounds
}

// The notes' indices in the order of their keys, lowest first.
std::vector<std::uint32_t> ByKey(const std::vector<SNote>& notes) {
    std::array<std::uint32_t, 129> starts{};
    for (const SNote& note : notes) {
        ++starts[(note.key & 0x7F) + 1];
    }
    for (std::size_t key = 1; key < starts.size(); ++key) {
        starts[key] += starts[key - 1];
    }
    std::vector<std::uint32_t> order(notes.size());
    for (std::uint32_t index = 0; index < notes.size(); ++index) {
        order[starts[notes[index].key & 0x7F]++] = index;
    }
    return order;
}

// The slots not taken yet: From(slot) is the first free one at or after it.
class CFreeSlots {
  public:
    explicit CFreeSlots(std::size_t slots) : m_next(slots + 1) {
        std::iota(m_next.begin(), m_next.end(), std::uint32_t{0});
    }
    std::size_t From(std::size_t slot) {
        auto at = static_cast<std::uint32_t>(slot);
        while (m_next[at] != at) {
            m_next[at] = m_next[m_next[at]];  // halves the way for the next ones
            at = m_next[at];
        }
        return at;
    }
    void Take(std::size_t slot) { m_next[slot] = static_cast<std::uint32_t>(slot + 1); }

  private:
    std::vector<std::uint32_t> m_next;  // one past the last slot stays free
};

// The highest and lowest key each channel sounds in each slot of the song.
class CSlotGrid {
  public:
    explicit CSlotGrid(const SSongNotes& song) {
        for (std::size_t channel = 0; channel < kChannels; ++channel) {
            m_pitched[channel] = song.channels[channel].IsPitched();
            if (!m_pitched[channel]) {
                continue;
            }
            for (const SNote& note : song.channels[channel].notes) {
                m_begin = std::min(m_begin, note.start);
                m_end = std::max(m_end, NoteEnd(note));
            }
        }
        if (m_begin >= m_end) {
            return;
        }
        const std::uint64_t span = m_end - m_begin;
        m_slot = std::max<std::uint64_t>(
            {1, song.ticksPerQuarter / 4, (span + kMostSlots - 1) / kMostSlots});
        m_slots = static_cast<std::size_t>((span + m_slot - 1) / m_slot);
        m_top.assign(m_slots * kChannels, kSilent);
        m_bottom.assign(m_slots * kChannels, kSilent);
        for (std::size_t channel = 0; channel < kChannels; ++channel) {
            if (m_pitched[channel]) {
                Fill(channel, song.channels[channel].notes);
            }
        }
    }

    std::size_t Slots() const { return m_slots; }
    std::uint64_t SlotStart(std::size_t slot) const { return m_begin + slot * m_slot; }
    std::uint8_t Top(std::size_t slot, std::size_t channel) const {
        return m_top[slot * kChannels + channel];
    }
    std::uint8_t Bottom(std::size_t slot, std::size_t channel) const {
        return m_bottom[slot * kChannels + channel];
    }

  private:
    // Each slot takes the highest and the lowest key sounding in it: notes are
    // laid from the highest key down (then the lowest up), each over the slots
    // no note before it took, so that a slot is taken once however long the
    // notes are (a file may hold thousands held through the whole song).
    void Fill(std::size_t channel, const std::vector<SNote>& notes) {
        const std::vector<std::uint32_t> order = ByKey(notes);
        CFreeSlots free(m_slots);
        for (auto each = order.rbegin(); each != order.rend(); ++each) {
            Lay(notes[*each], free,
                [&](std::size_t slot) { return &m_top[slot * kChannels + channel]; });
        }
        free = CFreeSlots(m_slots);
        for (const std::uint32_t each : order) {
            Lay(notes[each], free,
                [&](std::size_t slot) { return &m_bottom[slot * kChannels + channel]; });
        }
    }

    template <typename At>
    void Lay(const SNote& note, CFreeSlots& free, At&& at) const {
        const auto first = static_cast<std::size_t>((note.start - m_begin) / m_slot);
        const auto last = static_cast<std::size_t>((NoteEnd(note) - 1 - m_begin) / m_slot);
        for (std::size_t slot = free.From(first); slot <= last; slot = free.From(slot + 1)) {
            *at(slot) = note.key;
            free.Take(slot);
        }
    }

    std::array<bool, kChannels> m_pitched{};
    std::uint64_t m_begin = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t m_end = 0;
    std::uint64_t m_slot = 1;
    std::size_t m_slots = 0;
    std::vector<std::uint8_t> m_top;  // slot * 16 + channel
    std::vector<std::uint8_t> m_bottom;
};

// Counts a bar once, when the slots first reach it.
void CountBar(std::size_t bar, std::size_t& last, std::size_t& count) {
    if (bar != last) {
        last = bar;
        ++count;
    }
}

}  // namespace

SSkyline MeasureSkyline(const SSongNotes& song) {
    const CSlotGrid grid(song);
    SSkyline skyline;
    std::array<std::size_t, kChannels> lastBar;
    lastBar.fill(kNoBar);
    std::size_t lastSongBar = kNoBar;
    for (std::size_t slot = 0; slot < grid.Slots(); ++slot) {
        std::uint8_t highest = 0;
        std::uint8_t lowest = kSilent;
        for (std::size_t channel = 0; channel < kChannels; ++channel) {
            if (grid.Top(slot, channel) != kSilent) {
                highest = std::max(highest, grid.Top(slot, channel));
                lowest = std::min(lowest, grid.Bottom(slot, channel));
            }
        }
        if (lowest == kSilent) {
            continue;
        }
        const auto bar = static_cast<std::size_t>(grid.SlotStart(slot) / song.ticksPerBar);
        ++skyline.songSlots;
        CountBar(bar, lastSongBar, skyline.songBars);
        for (std::size_t channel = 0; channel < kChannels; ++channel) {
            if (grid.Top(slot, channel) == kSilent) {
                continue;
            }
            ++skyline.soundingSlots[channel];
            skyline.topSlots[channel] += grid.Top(slot, channel) == highest ? 1 : 0;
            skyline.bottomSlots[channel] += grid.Bottom(slot, channel) == lowest ? 1 : 0;
            CountBar(bar, lastBar[channel], skyline.bars[channel]);
        }
    }
    return skyline;
}

}  // namespace vorlane
