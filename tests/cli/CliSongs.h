#pragma once

// Songs for vorlane-rip's tests of --channel melody and --list: a known tune
// on a channel chosen by the test, over bass, chords and drums, and with a
// copy an octave below when asked; or the accompaniment alone.

#include <optional>
#include <vector>

#include "songs/Arranger.h"
#include "songs/Song.h"

namespace vorlane::test {

// Bass on channel 2, chords on channel 1, drums on channel 10; the tune on
// `melody` (none: no tune), and on `doubling` an octave below it.
inline songs::SSong TuneOverAccompaniment(std::optional<int> melody,
                                          std::optional<int> doubling = std::nullopt) {
    songs::CArranger arranger("cli", "cli", 4);
    arranger.TuneMaterial(songs::KnownTunes()[1], 64, 76);
    const songs::SHarmony& harmony = arranger.Harmony();
    songs::CRandom random(6);
    const auto part = [](int channel, int program, songs::CNotes notes) {
        songs::SPart each;
        each.channel = channel;
        each.program = program;
        each.notes = std::move(notes);
        return each;
    };
    songs::SSong song;
    song.parts = {part(2, 33, songs::BassLine(harmony, {}, songs::EBassKind::RootFifth, random)),
                  part(1, 0, songs::Chords(harmony, {}, songs::EChordKind::AfterTheFirst, 55, 3)),
                  part(10, -1, songs::DrumKit(harmony, {}, songs::EDrumKind::Rock, random))};
    if (melody) {
        song.parts.push_back(part(*melody, 73, arranger.Melody()));
    }
    if (doubling) {
        song.parts.push_back(
            part(*doubling, 48, songs::Copy(arranger.Melody(), -12, 1.0, 0, 0, random)));
    }
    return song;
}

inline QByteArray SongFile(const songs::SSong& song) {
    const std::vector<std::uint8_t> bytes = songs::SongBytes(song);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

}  // namespace vorlane::test
