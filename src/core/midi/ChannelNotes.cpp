#include "core/midi/ChannelNotes.h"

#include <algorithm>
#include <bitset>
#include <functional>
#include <optional>
#include <string_view>

#include "core/midi/DrumParts.h"
#include "core/midi/EventPlace.h"
#include "core/midi/GeneralMidi.h"
#include "core/midi/MetaText.h"
#include "core/midi/MidiFileError.h"
#include "core/midi/MidiHeader.h"
#include "core/midi/MidiStatus.h"
#include "core/midi/SmfReader.h"

namespace vorlane {

namespace {

using smf::kControlChange;
using smf::kNoteOff;
using smf::kNoteOn;
using smf::kProgramChange;

constexpr std::uint8_t kBankSelect = 0;

constexpr std::uint8_t kTextType = 0x01;
constexpr std::uint8_t kTrackNameType = 0x03;
constexpr std::uint8_t kInstrumentNameType = 0x04;
constexpr std::uint8_t kLyricType = 0x05;
constexpr std::uint8_t kChannelPrefixType = 0x20;
constexpr std::uint8_t kTimeSignatureType = 0x58;

constexpr std::size_t kKeys = 128;
constexpr std::size_t kNoOpenNote = std::numeric_limits<std::size_t>::max();
// A track with fewer lyric events holds a title or a marker, not a song's words.
constexpr std::size_t kLeastLyrics = 8;
constexpr std::size_t kMostLyricTicks = 8192;
constexpr std::size_t kMostNamesPerTrack = 8;

// A value set on a channel at a place: its program, its bank, its drum part.
struct SSetting {
    SEventPlace place;
    std::uint8_t value = 0;
};

// What one track holds besides notes, to give to the channel it plays.
struct STrackFacts {
    std::array<std::size_t, 16> notes{};
    std::vector<std::pair<int, std::string>> names;  // the channel of a prefix, else 0
    std::vector<std::uint64_t> lyricTicks;
    int prefixChannel = 0;  // a channel prefix meta event's, up to the next channel event
};

// Lyrics: lyric events, and the text events a karaoke file holds its words in
// (after the start; "@" begins its header lines).
bool IsLyric(const smf::CEvent& event, std::string_view text) {
    if (event.metaType == kLyricType) {
        return true;
    }
    return event.metaType == kTextType && event.tick > 0 && !text.starts_with('@');
}

// The channel that plays at least two thirds of a track's notes; 0 when none does.
int MainChannel(const STrackFacts& track) {
    std::size_t total = 0;
    for (const std::size_t notes : track.notes) {
        total += notes;
    }
    for (std::size_t index = 0; index < track.notes.size(); ++index) {
        if (total > 0 && track.notes[index] * 3 >= total * 2) {
            return static_cast<int>(index) + 1;
        }
    }
    return 0;
}

// The value of the last setting before `place`; none when none came before it.
std::optional<std::uint8_t> ValueBefore(const std::vector<SSetting>& settings,
                                        const SEventPlace& place) {
    std::optional<SEventPlace> latest;
    std::optional<std::uint8_t> value;
    for (const SSetting& setting : settings) {
        if (setting.place < place && (!latest || *latest < setting.place)) {
            latest = setting.place;
            value = setting.value;
        }
    }
    return value;
}

std::uint64_t BarTicks(std::span<const std::uint8_t> data, std::uint32_t ticksPerQuarter) {
    const std::uint64_t fourBeats = std::uint64_t{4} * ticksPerQuarter;
    if (data.size() < 2 || data[0] == 0 || data[1] > 6) {
        return fourBeats;
    }
    const std::uint64_t bar = data[0] * fourBeats >> data[1];
    return std::clamp<std::uint64_t>(bar, ticksPerQuarter, 4 * fourBeats);
}

std::uint32_t TicksPerQuarter(std::span<const std::uint8_t> file) {
    try {
        return ReadMidiHeader(file).ticksPerQuarter;
    } catch (const CMidiFileError&) {
        return 480;  // a header that times nothing: the notes still read in order
    }
}

class CNotesWalk {
  public:
    explicit CNotesWalk(std::span<const std::uint8_t> file)
        : m_file(file), m_open(16 * kKeys, kNoOpenNote) {
        m_song.ticksPerQuarter = TicksPerQuarter(file);
        m_song.ticksPerBar = std::uint64_t{4} * m_song.ticksPerQuarter;
    }

    // Reads the track's events that start before `limit`.
    void Track(const smf::CChunk& chunk, std::size_t limit) {
        m_track = {};
        smf::CTrackReader reader(m_file, chunk);
        std::uint64_t endTick = 0;
        for (std::size_t index = 0; const auto event = reader.Next(); ++index) {
            endTick = event->tick;
            if (event->offset >= limit) {
                m_song.horizon = std::min(m_song.horizon, event->tick);
                break;
            }
            Event(*event, SEventPlace{event->tick, m_trackCount, index});
        }
        ReleaseAll(endTick);
        GiveToChannels(m_track);
        ++m_trackCount;
    }

    SSongNotes Result() && {
        for (std::size_t index = 0; index < m_notes.size(); ++index) {
            SetChannel(index);
        }
        std::sort(m_song.lyricTicks.begin(), m_song.lyricTicks.end());
        if (m_song.lyricTicks.size() > kMostLyricTicks) {
            m_song.lyricTicks.resize(kMostLyricTicks);
        }
        return std::move(m_song);
    }

  private:
    void Event(const smf::CEvent& event, const SEventPlace& place) {
        if (event.IsChannel()) {
            Channel(event, place);
        } else if (event.IsMeta()) {
            Meta(event, place);
        } else if (event.status == smf::kSysExStatus) {
            const auto setting = ReadDrumPartSetting(Data(event));
            if (setting && MayPrecedeFirstNote(setting->channel - 1, place)) {
                m_drumParts[setting->channel - 1].push_back(
                    {place, static_cast<std::uint8_t>(setting->drums)});
            }
        }
    }

    void Channel(const smf::CEvent& event, const SEventPlace& place) {
        const std::size_t channel = event.status & 0x0F;
        const std::uint8_t kind = event.status & 0xF0;
        const std::uint8_t first = m_file[event.dataOffset] & 0x7F;
        m_track.prefixChannel = 0;
        if (kind == kNoteOn || kind == kNoteOff) {
            // Any velocity byte but 0 strikes, as the rip and the summary count notes.
            const std::uint8_t velocity = m_file[event.dataOffset + 1];
            Release(channel, first, event.tick);
            if (kind == kNoteOn && velocity > 0) {
                Strike(channel, first, velocity & 0x7F, place);
            }
        } else if (kind == kProgramChange && MayPrecedeFirstNote(channel, place)) {
            m_programs[channel].push_back({place, first});
        } else if (kind == kControlChange && first == kBankSelect &&
                   MayPrecedeFirstNote(channel, place)) {
            m_banks[channel].push_back(
                {place, static_cast<std::uint8_t>(m_file[event.dataOffset + 1] & 0x7F)});
        }
    }

    void Meta(const smf::CEvent& event, const SEventPlace& place) {
        STrackFacts& track = m_track;
        const std::span<const std::uint8_t> data = Data(event);
        const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
        if (event.metaType == kChannelPrefixType && data.size() == 1 && data[0] < 16) {
            track.prefixChannel = data[0] + 1;
        } else if ((event.metaType == kTrackNameType || event.metaType == kInstrumentNameType) &&
                   track.names.size() < kMostNamesPerTrack && !Unpadded(text).empty()) {
            track.names.emplace_back(track.prefixChannel, std::string(Unpadded(text)));
        } else if (IsLyric(event, text) && track.lyricTicks.size() < kMostLyricTicks) {
            track.lyricTicks.push_back(event.tick);
        } else if (event.metaType == kTimeSignatureType &&
                   (!m_timeSignature || place < *m_timeSignature)) {
            m_timeSignature = place;
            m_song.ticksPerBar = BarTicks(data, m_song.ticksPerQuarter);
        }
    }

    void Strike(std::size_t channel, std::uint8_t key, std::uint8_t velocity,
                const SEventPlace& place) {
        std::vector<SNote>& notes = m_notes[channel];
        const std::size_t slot = channel * kKeys + key;
        m_open[slot] = notes.size();
        if (!m_struck.test(slot)) {
            m_struck.set(slot);
            m_struckSlots.push_back(slot);
        }
        notes.push_back(SNote{place.tick, 0, key, velocity});
        ++m_track.notes[channel];
        if (MayPrecedeFirstNote(channel, place)) {
            m_firstNote[channel] = place;
        }
    }

    void Release(std::size_t channel, std::uint8_t key, std::uint64_t tick) {
        std::size_t& open = m_open[channel * kKeys + key];
        if (open == kNoOpenNote) {
            return;
        }
        SNote& note = m_notes[channel][open];
        note.length = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(tick - note.start, std::numeric_limits<std::uint32_t>::max()));
        open = kNoOpenNote;
    }

    // Notes still sounding when their track ends end with it. Only the keys
    // struck in the track are looked at: a file may hold thousands of tracks.
    void ReleaseAll(std::uint64_t tick) {
        for (const std::size_t slot : m_struckSlots) {
            Release(slot / kKeys, static_cast<std::uint8_t>(slot % kKeys), tick);
        }
        m_struck.reset();
        m_struckSlots.clear();
    }

    bool MayPrecedeFirstNote(std::size_t channel, const SEventPlace& place) const {
        return !m_firstNote[channel] || place < *m_firstNote[channel];
    }

    std::span<const std::uint8_t> Data(const smf::CEvent& event) const {
        return m_file.subspan(event.dataOffset, event.dataLength);
    }

    // The channel's notes up to the horizon, in order, and how it sounds.
    void SetChannel(std::size_t index) {
        SChannelNotes& channel = m_song.channels[index];
        channel.notes = std::move(m_notes[index]);
        std::erase_if(channel.notes, [this](const SNote& n) { return n.start >= m_song.horizon; });
        for (SNote& note : channel.notes) {
            note.length = static_cast<std::uint32_t>(
                std::min<std::uint64_t>(note.length, m_song.horizon - note.start));
        }
        std::sort(channel.notes.begin(), channel.notes.end(), [](const SNote& a, const SNote& b) {
            return a.start != b.start ? a.start < b.start : a.key < b.key;
        });
        if (!m_firstNote[index]) {
            channel.drums = index + 1 == kDrumChannel;
            return;
        }
        const SEventPlace& first = *m_firstNote[index];
        channel.program = ValueBefore(m_programs[index], first).value_or(0);
        const auto part = ValueBefore(m_drumParts[index], first);
        const auto bank = ValueBefore(m_banks[index], first);
        channel.drums = part ? *part != 0 : index + 1 == kDrumChannel;
        channel.drums = channel.drums || (bank && IsDrumBank(*bank));
    }

    // A track's names and lyrics go to the channel it plays; lyrics of a track
    // that plays no one channel are kept by their ticks.
    void GiveToChannels(const STrackFacts& track) {
        const int main = MainChannel(track);
        for (const auto& [prefix, name] : track.names) {
            const int channel = prefix != 0 ? prefix : main;
            if (channel != 0) {
                m_song.channels[static_cast<std::size_t>(channel - 1)].names.push_back(name);
            }
        }
        if (track.lyricTicks.size() < kLeastLyrics) {
            return;
        }
        if (main != 0) {
            m_song.channels[static_cast<std::size_t>(main - 1)].lyricsBeside +=
                track.lyricTicks.size();
        } else {
            m_song.lyricTicks.insert(m_song.lyricTicks.end(), track.lyricTicks.begin(),
                                     track.lyricTicks.end());
        }
    }

    std::span<const std::uint8_t> m_file;
    SSongNotes m_song;
    std::array<std::vector<SNote>, 16> m_notes;
    std::array<std::optional<SEventPlace>, 16> m_firstNote;
    std::array<std::vector<SSetting>, 16> m_programs;
    std::array<std::vector<SSetting>, 16> m_banks;
    std::array<std::vector<SSetting>, 16> m_drumParts;
    std::vector<std::size_t> m_open;   // channel * 128 + key: the index of its sounding note
    std::bitset<16 * kKeys> m_struck;  // the keys struck in the track being read
    std::vector<std::size_t> m_struckSlots;
    STrackFacts m_track;  // the track being read
    std::size_t m_trackCount = 0;
    std::optional<SEventPlace> m_timeSignature;
};

// Where the walk of each track stops so that all of them read `budget` bytes:
// each the same share of its own length.
double ShareRead(std::span<const std::uint8_t> file, std::size_t budget) {
    std::size_t total = 0;
    smf::ForEachTrack(
        file, [&total](const smf::CChunk& chunk) { total += chunk.dataEnd - chunk.dataBegin; });
    return total <= budget ? 1.0 : static_cast<double>(budget) / static_cast<double>(total);
}

}  // namespace

std::uint8_t SChannelNotes::LowestKey() const {
    const auto lowest = std::min_element(
        notes.begin(), notes.end(), [](const SNote& a, const SNote& b) { return a.key < b.key; });
    return lowest == notes.end() ? 0 : lowest->key;
}

std::uint8_t SChannelNotes::HighestKey() const {
    const auto highest = std::max_element(
        notes.begin(), notes.end(), [](const SNote& a, const SNote& b) { return a.key < b.key; });
    return highest == notes.end() ? 0 : highest->key;
}

std::size_t SChannelNotes::KeyCount() const {
    std::bitset<128> keys;
    for (const SNote& note : notes) {
        keys.set(note.key & 0x7F);
    }
    return keys.count();
}

bool SChannelNotes::IsPitched() const {
    if (drums || notes.empty()) {
        return false;
    }
    std::array<std::size_t, 128> counts{};
    for (const SNote& note : notes) {
        ++counts[note.key & 0x7F];
    }
    std::partial_sort(counts.begin(), counts.begin() + 2, counts.end(), std::greater<>());
    // Nine notes in ten on two keys or fewer: a click, a drum sound, a drone.
    return (counts[0] + counts[1]) * 10 < notes.size() * 9;
}

SSongNotes ReadSongNotes(std::span<const std::uint8_t> file, std::size_t budget) {
    smf::RequireMidiHeaderMark(file);
    const double share = ShareRead(file, budget);
    CNotesWalk walk(file);
    smf::ForEachTrack(file, [&](const smf::CChunk& chunk) {
        const std::size_t length = chunk.dataEnd - chunk.dataBegin;
        const auto read =
            share >= 1.0 ? length : static_cast<std::size_t>(static_cast<double>(length) * share);
        walk.Track(chunk, chunk.dataBegin + read);
    });
    return std::move(walk).Result();
}

}  // namespace vorlane
