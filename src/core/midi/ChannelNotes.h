#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace vorlane {

// One note of a channel, in ticks from the start of the song as its tracks
// play together: struck at `start`, released `length` ticks later.
struct SNote {
    std::uint64_t start = 0;
    std::uint32_t length = 0;
    std::uint8_t key = 0;
    std::uint8_t velocity = 0;

    std::uint64_t End() const { return start + length; }
};

// What one channel plays, and what the file says about it.
struct SChannelNotes {
    std::vector<SNote> notes;  // by start, then key
    // The program in force at its first note (0 for program 1 when none came).
    std::uint8_t program = 0;
    // Channel 10, or a drum kit chosen for the channel before its first note:
    // bank select 127 (XG) or 120 (GM2), or a GS or XG drum part.
    bool drums = false;
    // Track names and instrument names of the tracks that play this channel,
    // as the file's bytes have them; a name given after a channel prefix goes
    // to that channel alone.
    std::vector<std::string> names;
    // Lyric events in the tracks that play this channel.
    std::size_t lyricsBeside = 0;

    bool IsEmpty() const { return notes.empty(); }
    std::uint8_t LowestKey() const;   // 0 when empty
    std::uint8_t HighestKey() const;  // 0 when empty
    std::size_t KeyCount() const;     // of different keys
    // Plays tunes: not drums, nor one or two keys over and over (nine notes in
    // ten or more: a click, a drum sound on an instrument's channel, a drone).
    bool IsPitched() const;
};

inline constexpr std::uint64_t kNoHorizon = std::numeric_limits<std::uint64_t>::max();
// Track bytes read by default: real songs are read whole (few reach 200 KB),
// a 20 MB one in part.
inline constexpr std::size_t kDefaultNotesBudget = std::size_t{1} << 19;
inline constexpr std::size_t kWholeSong = std::numeric_limits<std::size_t>::max();

// Each channel's notes in a Standard MIDI File, for the melody finder and for a
// view of the channels.
struct SSongNotes {
    std::array<SChannelNotes, 16> channels;  // channel n at index n - 1
    // Ticks of the lyrics in tracks that play no one channel (a karaoke file's
    // words track, a format 0 song), in order.
    std::vector<std::uint64_t> lyricTicks;
    std::uint32_t ticksPerQuarter = 480;
    std::uint64_t ticksPerBar = 1920;  // by the first time signature; 4/4 without one
    // Notes that start at or after this tick were not read (a bounded read of
    // a large file); kNoHorizon when the whole song was read.
    std::uint64_t horizon = kNoHorizon;

    bool IsWhole() const { return horizon == kNoHorizon; }
};

// Reads each channel's notes through the one walk: a note-on of a velocity
// above 0 starts a note, its key's note-off or note-on of velocity 0 on the
// same channel in the same track ends it, as does the key struck again or the
// end of the track. Reads at most `budget` bytes of track events, each track
// the same share of its own length: all of a song of that size or less, else
// the start of every track, the notes cut at the earliest tick that some track
// was not read to. Throws CMidiFileError, like the summary, when the bytes do
// not start with "MThd".
SSongNotes ReadSongNotes(std::span<const std::uint8_t> file,
                         std::size_t budget = kDefaultNotesBudget);

}  // namespace vorlane
