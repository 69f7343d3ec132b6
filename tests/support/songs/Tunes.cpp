/*
 * Builds three fixed sets of melodies with chords and hands them out by const reference. The
 * helpers in the unnamed namespace build plain vectors by value, and the public functions at the
 * end keep the results in function-local statics, so a set is built on its first request and lives
 * until the program ends. KnownTunes joins three helpers into one list of fifteen, while
 * LaterTunes and LastTunes wrap one helper each, with six and five. The sets share no storage, and
 * a tune's place in its list follows the order written here.
 */
#include "songs/Tunes.h"

namespace vorlane::test::songs {

namespace {

// Entries are filled by position: name, upper and lower meter number, minor flag, tonic, notes,
// chords. The last two are both strings, so swapping them would still compile. Bars in the notes
// are split by "|" and chord entries by spaces, and the two counts must agree: Twinkle has 12 bars
// and 12 entries, with "F,C" counting as one entry for one bar.
std::vector<STune> FirstFiveTunes() {
    // Neighbouring string literals are joined with nothing between them, so the blank before a
    // closing quote matters. In Ode to Joy one literal ends in "G3 " and the next starts with "h";
    // without that blank the pitch and its length would run together as "G3h". A tune that starts
    // on an upbeat has its first bar filled with a rest: Greensleeves opens with "r h A4 q", 2 + 1
    // = 3 quarters, a full 3/4 bar that takes its own chord.
    return {
        {"Twinkle, Twinkle, Little Star", 4, 4, false, 0,
         "C4 q C4 q G4 q G4 q | A4 q A4 q G4 h | F4 q F4 q E4 q E4 q | D4 q D4 q C4 h | "
         "G4 q G4 q F4 q F4 q | E4 q E4 q D4 h | G4 q G4 q F4 q F4 q | E4 q E4 q D4 h | "
         "C4 q C4 q G4 q G4 q | A4 q A4 q G4 h | F4 q F4 q E4 q E4 q | D4 q D4 q C4 h",
         "C F,C F,C G,C C,F C,G C,F C,G C F,C F,C G,C"},
        {"Ode to Joy", 4, 4, false, 0,
         "E4 q E4 q F4 q G4 q | G4 q F4 q E4 q D4 q | C4 q C4 q D4 q E4 q | E4 q. D4 e D4 h | "
         "E4 q E4 q F4 q G4 q | G4 q F4 q E4 q D4 q | C4 q C4 q D4 q E4 q | D4 q. C4 e C4 h | "
         "D4 q D4 q E4 q C4 q | D4 q E4 e F4 e E4 q C4 q | D4 q E4 e F4 e E4 q D4 q | C4 q D4 q G3 "
         "h | "
         "E4 q E4 q F4 q G4 q | G4 q F4 q E4 q D4 q | C4 q C4 q D4 q E4 q | D4 q. C4 e C4 h",
         "C G C G C G C G,C G G,C G,C C,G C G C G,C"},
        {"Frere Jacques", 4, 4, false, 0,
         "C4 q D4 q E4 q C4 q | C4 q D4 q E4 q C4 q | E4 q F4 q G4 h | E4 q F4 q G4 h | "
         "G4 e A4 e G4 e F4 e E4 q C4 q | G4 e A4 e G4 e F4 e E4 q C4 q | C4 q G3 q C4 h | C4 q G3 "
         "q C4 h",
         "C C C,G C,G C C C,G C,G"},
        {"Greensleeves", 3, 4, true, 9,
         "r h A4 q | C5 h D5 q | E5 q. F5 e E5 q | D5 h B4 q | G4 q. A4 e B4 q | C5 h A4 q | "
         "A4 q. G#4 e A4 q | B4 h G#4 q | E4 h A4 q | C5 h D5 q | E5 q. F5 e E5 q | D5 h B4 q | "
         "G4 q. A4 e B4 q | C5 q. B4 e A4 q | G#4 q. F#4 e G#4 q | A4 h. | A4 h.",
         "Am Am C G Em Am F E E Am C G Em Am E Am Am"},
        {"Amazing Grace", 3, 4, false, 0,
         "r h G3 q | C4 h E4 e C4 e | E4 h D4 q | C4 h A3 q | G3 h G3 q | C4 h E4 e C4 e | "
         "E4 h D4 e E4 e | G4 h. | G4 h E4 q | G4 h E4 e C4 e | E4 h D4 q | C4 h A3 q | G3 h G3 q "
         "| "
         "C4 h E4 e C4 e | E4 h D4 q | C4 h. | C4 h.",
         "C C C F C C C G G C C F C C G C C"},
    };
}

// These follow the first five in KnownTunes. The tonic counts semitones up from C = 0, so
// Korobeiniki's 9 with the minor flag set is A minor, matching its closing Am, and Drunken
// Sailor's 2 is D minor.
std::vector<STune> NextFiveTunes() {
    // Rests also stand inside a tune where a phrase enters late, and they count towards the bar:
    // Korobeiniki's fifth bar starts with "r e" and sums to 0.5 + 1 + 0.5 + 1 + 0.5 + 0.5 = 4
    // quarters. Chord names are not limited to plain triads, since Jingle Bells has a D7.
    return {
        {"Korobeiniki", 4, 4, true, 9,
         "E5 q B4 e C5 e D5 q C5 e B4 e | A4 q A4 e C5 e E5 q D5 e C5 e | B4 q. C5 e D5 q E5 q | "
         "C5 q A4 q A4 h | r e D5 q F5 e A5 q G5 e F5 e | E5 q. C5 e E5 q D5 e C5 e | "
         "B4 q B4 e C5 e D5 q E5 q | C5 q A4 q A4 h",
         "E Am E Am Dm C E Am"},
        {"When the Saints Go Marching In", 4, 4, false, 0,
         "r q C4 q E4 q F4 q | G4 w | r q C4 q E4 q F4 q | G4 w | r q C4 q E4 q F4 q | G4 h E4 h | "
         "C4 h E4 h | D4 w | r q E4 q E4 q D4 q | C4 h. C4 q | E4 h G4 q G4 q | G4 h F4 h | "
         "r q E4 q F4 q G4 q | E4 h C4 h | D4 h D4 h | C4 w",
         "C C C C C C C G C C C F C C G C"},
        {"Drunken Sailor", 4, 4, true, 2,
         "A4 q A4 e A4 e A4 q A4 e A4 e | A4 q D4 q F4 q A4 q | G4 q G4 e G4 e G4 q G4 e G4 e | "
         "G4 q C4 q E4 q G4 q | A4 q A4 e A4 e A4 q A4 e A4 e | A4 q B4 q C5 q D5 q | "
         "C5 q A4 q G4 q E4 q | D4 h D4 h",
         "Dm Dm C C Dm Dm C Dm"},
        {"Jingle Bells", 4, 4, false, 0,
         "E4 q E4 q E4 h | E4 q E4 q E4 h | E4 q G4 q C4 q. D4 e | E4 w | F4 q F4 q F4 q. F4 e | "
         "F4 q E4 q E4 q E4 e E4 e | E4 q D4 q D4 q E4 q | D4 h G4 h | E4 q E4 q E4 h | "
         "E4 q E4 q E4 h | E4 q G4 q C4 q. D4 e | E4 w | F4 q F4 q F4 q F4 q | "
         "F4 q E4 q E4 q E4 e E4 e | G4 q G4 q F4 q D4 q | C4 w",
         "C C C C F C D7 G C C C C F C G C"},
        {"Yankee Doodle", 4, 4, false, 0,
         "C4 q C4 q D4 q E4 q | C4 q E4 q D4 q G3 q | C4 q C4 q D4 q E4 q | C4 h B3 h | "
         "C4 q C4 q D4 q E4 q | F4 q E4 q D4 q C4 q | B3 q G3 q A3 q B3 q | C4 h C4 h",
         "C C,G C G C F G C"},
    };
}

// Last of the three groups in KnownTunes. It does not feed LastTunes, which takes its entries from
// FiveLastTunes.
std::vector<STune> LastFiveTunes() {
    // Sharps are written on the note itself, not implied by the key: Minuet in G has tonic 7 and
    // still spells out F#5 and F#4. The minor flag does not promise a lowered sixth either, as
    // Scarborough Fair is marked minor on D yet has a B4 without a flat.
    return {
        {"Auld Lang Syne", 4, 4, false, 0,
         "r h. G3 q | C4 q. C4 e C4 q E4 q | D4 q. C4 e D4 q E4 e D4 e | C4 q. C4 e E4 q G4 q | "
         "A4 h. A4 q | G4 q. E4 e E4 q C4 q | D4 q. C4 e D4 q E4 e D4 e | C4 q. A3 e A3 q G3 q | "
         "C4 h. r q",
         "C C G C F C G F,G C"},
        {"Minuet in G", 3, 4, false, 7,
         "D5 q G4 e A4 e B4 e C5 e | D5 q G4 q G4 q | E5 q C5 e D5 e E5 e F#5 e | G5 q G4 q G4 q | "
         "C5 q D5 e C5 e B4 e A4 e | B4 q C5 e B4 e A4 e G4 e | F#4 q G4 e A4 e B4 e G4 e | A4 h. "
         "| "
         "D5 q G4 e A4 e B4 e C5 e | D5 q G4 q G4 q | E5 q C5 e D5 e E5 e F#5 e | G5 q G4 q G4 q | "
         "C5 q D5 e C5 e B4 e A4 e | B4 q C5 e B4 e A4 e G4 e | A4 q B4 e A4 e G4 e F#4 e | G4 h.",
         "G G C G C G D D G G C G C G D G"},
        {"Scarborough Fair", 3, 4, true, 2,
         "D4 h D4 q | A4 h A4 q | E4 q. F4 e E4 q | D4 h. | r q A4 q C5 q | D5 h C5 q | "
         "A4 q B4 q G4 q | A4 h. | r h D5 q | D5 h D5 q | C5 h A4 q | A4 q G4 q F4 q | "
         "E4 q C4 h | D4 h A4 q | G4 h F4 q | E4 q D4 q C4 q | D4 h.",
         "Dm Dm C Dm Dm F C Dm Dm F Am Dm C Dm C C Dm"},
        {"Oh! Susanna", 4, 4, false, 0,
         "C4 e D4 e E4 q G4 q. G4 e | A4 q G4 q E4 q. C4 e | D4 q E4 q E4 q D4 q | D4 h. C4 e D4 e "
         "| "
         "E4 q G4 q G4 q. A4 e | G4 q E4 q C4 q. D4 e | E4 q E4 q D4 q D4 q | C4 w",
         "C C C G C C G C"},
        {"Brahms' Lullaby", 3, 4, false, 0,
         "r h E4 e E4 e | G4 h E4 e E4 e | G4 h E4 e G4 e | C5 q B4 h | A4 h G4 q | "
         "D4 e E4 e F4 q D4 e D4 e | E4 e F4 e G4 h | D4 e F4 e B4 q A4 e G4 e | B4 q C5 h | C5 h.",
         "C C C C F G C G G C"},
    };
}

// Source of LaterTunes alone. Adding a tune here changes that set and leaves KnownTunes as it was.
std::vector<STune> SixLaterTunes() {
    // An upbeat in mid-tune stays in the bar it ends: Old MacDonald's fourth bar is "G4 h. D4 q",
    // 3 + 1 quarters, where the D4 leads into the next phrase. The final bar is filled out with "r
    // q" to reach the same length.
    return {
        {"Mary Had a Little Lamb", 4, 4, false, 0,
         "E4 q D4 q C4 q D4 q | E4 q E4 q E4 h | D4 q D4 q D4 h | E4 q G4 q G4 h | "
         "E4 q D4 q C4 q D4 q | E4 q E4 q E4 q E4 q | D4 q D4 q E4 q D4 q | C4 w",
         "C C G C C C G C"},
        {"London Bridge", 4, 4, false, 0,
         "G4 q. A4 e G4 q F4 q | E4 q F4 q G4 h | D4 q E4 q F4 h | E4 q F4 q G4 h | "
         "G4 q. A4 e G4 q F4 q | E4 q F4 q G4 h | D4 h G4 h | E4 q C4 h. ",
         "C C G C C C G C"},
        {"Au clair de la lune", 4, 4, false, 0,
         "C4 q C4 q C4 q D4 q | E4 h D4 h | C4 q E4 q D4 q D4 q | C4 w | "
         "C4 q C4 q C4 q D4 q | E4 h D4 h | C4 q E4 q D4 q D4 q | C4 w | "
         "D4 q D4 q D4 q D4 q | A3 h A3 h | D4 q C4 q B3 q A3 q | G3 w | "
         "C4 q C4 q C4 q D4 q | E4 h D4 h | C4 q E4 q D4 q D4 q | C4 w",
         "C C,G C,G C C C,G C,G C G G Dm,G G C C,G C,G C"},
        {"Old MacDonald", 4, 4, false, 7,
         "G4 q G4 q G4 q D4 q | E4 q E4 q D4 h | B4 q B4 q A4 q A4 q | G4 h. D4 q | "
         "G4 q G4 q G4 q D4 q | E4 q E4 q D4 h | B4 q B4 q A4 q A4 q | G4 h. r q",
         "G C G D,G G C G D,G"},
        {"Camptown Races", 4, 4, false, 0,
         "G4 q G4 q E4 q G4 q | A4 q G4 q E4 h | E4 q D4 h. | E4 q D4 h. | "
         "G4 q G4 q E4 q G4 q | A4 q G4 q E4 h | D4 q D4 q E4 q D4 q | C4 w",
         "C C G G C C G C"},
        {"Morning Has Broken", 3, 4, false, 0,
         "C4 q E4 q G4 q | C5 h. | D5 q C5 q A4 q | G4 h. | A4 q C5 q D5 q | G4 h. | "
         "E4 q F4 q E4 q | D4 h. | G4 q E4 q G4 q | C5 h. | A4 q C5 q D5 q | E5 h. | "
         "D5 q C5 q A4 q | G4 h. | F4 q E4 q D4 q | C4 h.",
         "C C F C F Em F G C Am F Em F C G C"},
    };
}

// Source of LastTunes alone, despite the name being so close to LastFiveTunes.
std::vector<STune> FiveLastTunes() {
    // A dot adds half of a length, so Happy Birthday's "r h G4 e. G4 s" is 2 + 0.75 + 0.25 = 3
    // quarters. Bar length in quarters is top * 4 / bottom, which for Row, Row, Row Your Boat in
    // 6/8 gives 6 * 4 / 8 = 3, filled by the two dotted quarters of its first bar.
    return {
        {"Happy Birthday", 3, 4, false, 0,
         "r h G4 e. G4 s | A4 q G4 q C5 q | B4 h G4 e. G4 s | A4 q G4 q D5 q | C5 h G4 e. G4 s | "
         "G5 q E5 q C5 q | B4 q A4 q F5 e. F5 s | E5 q C5 q D5 q | C5 h.",
         "C C G G C C F G C"},
        {"Hot Cross Buns", 4, 4, false, 0,
         "E4 q D4 q C4 h | E4 q D4 q C4 h | C4 e C4 e C4 e C4 e D4 e D4 e D4 e D4 e | "
         "E4 q D4 q C4 h",
         "C C C,G C"},
        {"Row, Row, Row Your Boat", 6, 8, false, 0,
         "C4 q. C4 q. | C4 q D4 e E4 q. | E4 q D4 e E4 q F4 e | G4 h. | "
         "C5 e C5 e C5 e G4 e G4 e G4 e | E4 e E4 e E4 e C4 e C4 e C4 e | "
         "G4 q F4 e E4 q D4 e | C4 h.",
         "C C C C C C G C"},
        {"Hanschen klein", 4, 4, false, 0,
         "G4 q E4 q E4 h | F4 q D4 q D4 h | C4 q D4 q E4 q F4 q | G4 q G4 q G4 h | "
         "G4 q E4 q E4 h | F4 q D4 q D4 h | C4 q E4 q G4 q G4 q | C4 w",
         "C G C C C G C,G C"},
        {"Skip to My Lou", 4, 4, false, 0,
         "E4 q E4 q C4 q C4 q | E4 q E4 q G4 h | D4 q D4 q B3 q B3 q | D4 q D4 q F4 h | "
         "E4 q E4 q C4 q C4 q | E4 q E4 q G4 h | D4 q E4 q F4 q D4 q | C4 w",
         "C C G G C C G C"},
    };
}

}  // namespace

const std::vector<STune>& LastTunes() {
    // A local static is initialised once, even if several threads make the first call together. It
    // is also ready when another file's static initialiser calls this, which a namespace-scope
    // vector would not guarantee.
    static const std::vector<STune> kTunes = FiveLastTunes();
    return kTunes;
}

const std::vector<STune>& LaterTunes() {
    // Being const and never rebuilt, the vector keeps its elements in place, so callers may hold
    // references to single tunes across calls.
    static const std::vector<STune> kTunes = SixLaterTunes();
    return kTunes;
}

const std::vector<STune>& KnownTunes() {
    // The lambda is called on the spot, so the joining runs only during the first initialisation
    // and the finished list can still be const.
    static const std::vector<STune> kTunes = [] {
        std::vector<STune> tunes = FirstFiveTunes();
        // The braced list is evaluated left to right, which fixes the order: indices 0 to 4 come
        // from FirstFiveTunes, 5 to 9 from NextFiveTunes and 10 to 14 from LastFiveTunes. Its
        // elements are const, so "more" is a copy of each vector, a small cost paid once.
        for (auto more : {NextFiveTunes(), LastFiveTunes()}) {
            tunes.insert(tunes.end(), more.begin(), more.end());
        }
        return tunes;
    }();
    return kTunes;
}

}  // namespace vorlane::test::songs
