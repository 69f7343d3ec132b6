#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/midi/ChannelNotes.h"
#include "core/midi/ChannelRip.h"

namespace vorlane {

enum class EMelodyRole {
    None,
    Melody,    // the channel that carries the melody
    Doubling,  // plays the melody's notes with it, on its keys or octaves apart
};

// The channel that carries a song's melody and the channels that double it,
// or none where no channel does (drums and accompaniment only).
struct SMelody {
    int channel = 0;  // 1 to 16; 0: none
    CChannelSet doublings;

    bool IsFound() const { return channel != 0; }
    EMelodyRole RoleOf(int channel) const;
    // What silences the melody: its channel and its doublings, or nothing.
    CChannelSet Channels() const;
};

// Weighs each channel by what its notes say (how much of the song it plays,
// how often it holds the highest note, whether it plays one note at a time by
// steps rather than a pattern, its register, its note lengths) and what the
// file says (drums, bass, pad and lead programs, names of its tracks, lyrics).
// Drums are never the melody; a song of one channel besides drums gives it.
SMelody FindMelody(const SSongNotes& song);

// The same for a file, read with ReadSongNotes' default bound. Throws
// CMidiFileError when the bytes do not start with "MThd".
SMelody FindMelody(std::span<const std::uint8_t> file);

}  // namespace vorlane
