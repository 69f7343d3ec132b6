#pragma once

// Builds a song part by part around its melody: the melody's material (a
// tune, or one composed for the song), channels taken at random (drums on
// channel 10 or on a drum kit elsewhere), track names by one of the schemes
// real files use (what each part does, its instrument, or "Track 3"), and
// the tracks in a random order. The label is the channel the melody part got.

#include <string>

#include "songs/Melody.h"
#include "songs/Parts.h"
#include "songs/Song.h"
#include "songs/Tunes.h"

namespace vorlane::test::songs {

enum class ERole {
    Melody,
    Doubling,
    Harmony,
    Counter,
    Echo,
    Bass,
    Chords,
    Pad,
    Arpeggio,
    Riff,
    Drums,
    Intro,
    Drone
};

class CArranger {
  public:
    CArranger(std::string id, std::string kind, std::uint64_t seed);

    CRandom& Random() { return m_random; }
    const SHarmony& Harmony() const { return m_harmony; }
    const CNotes& Melody() const { return m_melody; }
    const CBars& MelodyBars() const { return m_melodyBars; }
    const CBars& IntroBars() const { return m_introBars; }
    CBars ChorusBars() const { return m_chorusBars; }
    // The melody's first bars played over the intro, as a solo that leads in.
    CNotes IntroSolo() const;

    // An intro, then verse and chorus twice, composed for the song, then an ending.
    void ComposeMaterial(int meterTop, int meterBottom, ERhythmKind rhythm, int low, int high);
    // An intro, the tune twice (moved into [low, high] as a whole), an ending.
    void TuneMaterial(const STune& tune, int low, int high);
    // Moves the melody's notes in `bars` by `semitones`.
    void MoveMelody(const CBars& bars, int semitones);
    void SetMelody(CNotes notes) { m_melody = std::move(notes); }

    // A part on a free channel (never 10); returns its channel.
    int AddPart(ERole role, int program, CNotes notes);
    // A part on a channel of its own choosing (1 to 16, free).
    int AddPartOn(int channel, ERole role, int program, CNotes notes);
    // Drums: on channel 10, or a drum kit on another channel.
    void AddDrums(CNotes notes);
    // Syllables on the melody's notes: in its own track, or in a words track.
    void AddLyrics(bool ownTrack);
    // The song, its tracks shuffled; the melody the part of that role, if any.
    SSong Finish();

  private:
    std::string NameFor(ERole role, int program, std::size_t track);
    int FreeChannel();

    SSong m_song;
    CRandom m_random;
    SHarmony m_harmony;
    CNotes m_melody;
    CBars m_melodyBars;
    CBars m_introBars;
    CBars m_chorusBars;
    int m_intro = 0;             // bars
    std::vector<ERole> m_roles;  // of each part
    enum class ENames { Roles, Instruments, Generic } m_names;
    std::vector<int> m_free;  // channels not taken yet, in the order they will be
};

}  // namespace vorlane::test::songs
