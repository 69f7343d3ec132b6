#pragma once

#include <string_view>

namespace vorlane {

enum class ENameHint {
    None,
    Melody,         // "Melody", "Lead Vocal", "Solo", "Mélodie", "Gesang", "メロディ"...
    Accompaniment,  // "Bass", "Chords", "Pad", "Backing Vocals", "Drums", "Piano left"...
};

// What a track or instrument name says of the part it plays, in the common
// languages, in ASCII, UTF-8 and the older encodings of those. A word that
// names an accompaniment wins over one that names the melody ("Backing
// Vocals", "Voice Oohs"), and a second voice ("Lead 2", "Vocal II") names
// none. A hint only: a "Solo" may be an intro.
ENameHint ReadNameHint(std::string_view name);

}  // namespace vorlane
