#pragma once

// A song as arranged, one part a track, labelled with the channel that
// carries its melody; written as a Standard MIDI File with the core's writer.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "songs/Music.h"

namespace vorlane::test::songs {

using CWords = std::vector<std::pair<std::uint32_t, std::string>>;  // a syllable at a tick

struct SPart {
    std::string name;            // the track's name; empty: none
    std::string instrumentName;  // an instrument name event; empty: none
    int channel = 1;             // 1 to 16
    int program = -1;            // a program change before the notes; -1: none
    int bank = -1;               // a bank select before it; -1: none
    bool gsDrumPart = false;     // a GS message that makes the channel a drum part
    CNotes notes;
    CWords lyrics;  // lyric events in this track
};

struct SSong {
    std::string id;    // "pop 3", "tune: Greensleeves, folk"
    std::string kind;  // "pop", "game", "style", "folk", "strings", "piano", "backing"...
    std::string title;
    int meterTop = 4;  // the time signature
    int meterBottom = 4;
    std::uint32_t microsecondsPerQuarter = 500000;
    std::uint16_t ticksPerQuarter = 480;
    bool noteOffsAsNoteOns = false;  // note-ons of velocity 0, under running status
    std::vector<SPart> parts;        // one track each, after the conductor track
    CWords words;                    // a karaoke words track of text events; empty: none
    int melody = 0;                  // the channel that carries it; 0: none
    std::vector<int> doublings;      // channels that double it

    // Whether `channel` is the melody or one of its doublings.
    bool Carries(int channel) const;
};

// The song as a format 1 file: a conductor track (title, tempo, time
// signature, the words when there are any), then a track for each part.
std::vector<std::uint8_t> SongBytes(const SSong& song);

// The file without any name or text: every meta event of a text type (track
// and instrument names, lyrics, markers, copyright...) left out, through the
// core's walk and writer.
std::vector<std::uint8_t> WithoutTexts(const std::vector<std::uint8_t>& file);

}  // namespace vorlane::test::songs
