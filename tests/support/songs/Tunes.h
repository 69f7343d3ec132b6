#pragma once

// Tunes that people know, written out with their chords: public-domain folk
// songs, carols, a game's theme and classical themes.

#include <string>
#include <vector>

namespace vorlane::test::songs {

struct STune {
    std::string name;
    int meterTop = 4;
    int meterBottom = 4;
    bool minor = false;
    int tonic = 0;       // pitch class of its key
    std::string notes;   // as WrittenMelody reads them
    std::string chords;  // a chord a bar, or two split by a comma: "C F,C G7"
};

const std::vector<STune>& KnownTunes();

// More tunes, for a second held-out part: kept aside until the finder was done.
const std::vector<STune>& LaterTunes();

// The last ones, for a third part: kept aside after the second was looked at.
const std::vector<STune>& LastTunes();

}  // namespace vorlane::test::songs
