#pragma once

// The labelled songs the melody finder is developed and checked on: songs
// arranged in the ways real arrangements are made, each labelled with the
// channel that carries its melody (and the channels that double it), or with
// none where only drums and accompaniment play.

#include <cstdint>
#include <string>
#include <vector>

#include "songs/Song.h"
#include "songs/Tunes.h"

namespace vorlane::test::songs {

// The kinds of arrangement: "pop", "chip game", "orchestral game", "style",
// "backing" (a style's accompaniment with no melody), "folk", "strings",
// "registers" (a melody that moves between them), "high pad", "sparse",
// "karaoke", "piano one channel", "piano two hands", "descant", "doubled",
// "harmonized" (the tune with its harmony on its own channel).
const std::vector<std::string>& SongKinds();

// A song of `kind` around a melody composed for it from `seed`.
SSong ComposedSong(const std::string& kind, std::uint64_t seed);
// A song of `kind` around a known tune.
SSong ArrangedTune(const STune& tune, const std::string& kind, std::uint64_t seed);

enum class ESongSet {
    Development,   // composed melodies: what the finder is tuned on
    HeldOut,       // known tunes, and other seeds: never tuned on
    HeldOutLater,  // more tunes, kept aside until the finder was done
    HeldOutLast,   // the last tunes, kept aside after the second part was looked at
};
std::vector<SSong> LabelledSongs(ESongSet set);

}  // namespace vorlane::test::songs
