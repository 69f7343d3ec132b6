#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vorlane {

// What one MIDI channel plays in a file, for a person choosing the channel to rip.
struct SChannelSummary {
    int channel = 0;  // 1 to 16, as musicians number them
    // Note-ons with a velocity above 0, with or without a status byte of their
    // own: the notes that the rip of this channel would silence.
    std::size_t notes = 0;
    // The program in force at the channel's first note, as its program change
    // carries it (0 to 127; 0, program 1, when none came before the note).
    std::uint8_t program = 0;
    // Its General MIDI name, "Drums" on channel 10, a view of a constant that
    // lives as long as the program; empty when the channel is empty.
    std::string_view instrument;
    // The name of the track of the channel's first note: its first track name
    // meta event (0x03) that holds more than the spaces and NULs some files pad
    // names with, without them; empty when that track has none or the channel
    // is empty. A channel that plays in several tracks is named by the track of
    // its first note. The bytes are the file's own: often ASCII, sometimes
    // Latin-1, Shift-JIS or anything.
    std::string trackName;

    bool IsEmpty() const { return notes == 0; }
};

using CChannelSummaries = std::array<SChannelSummary, 16>;  // channel n at index n - 1

// What each channel plays in a Standard MIDI File, read through the same walk
// as the rip, so that a channel's notes here are the notes its rip silences.
// The "first note" of a channel is its first note-on with a velocity above 0 as
// the tracks play together: the earliest by tick; at the same tick the one in
// the earlier track chunk, and in one track the earlier event. Its program is
// that of the last program change of the channel before it in the same order,
// in any track. Every format is read so: format 0 is one track, and the player
// plays the tracks of formats 1 and 2 alike, all at once. A damaged track is
// read as far as the walk reads it, as by the rip.
// Throws CMidiFileError, like the rip, when the bytes do not start with "MThd".
CChannelSummaries SummarizeChannels(std::span<const std::uint8_t> file);

// A track's name as a line shows it (as DescribeChannel does): UTF-8, its
// control characters as spaces, between FSI and PDI.
std::string ShownTrackName(std::string_view bytes);

// One channel for a person, one line of UTF-8: "4: Flute, 312 notes, Melody",
// "10: Drums, 1 note" (no track name), "5: empty". The track name is read as
// MetaTextToUtf8() reads it (UTF-8, else Windows-1252), its control characters,
// which one line cannot show, become spaces, and it stands between FSI
// (U+2068) and PDI (U+2069), so that whatever direction its letters or its
// bidirectional controls have stays inside it.
std::string DescribeChannel(const SChannelSummary& summary);

}  // namespace vorlane
