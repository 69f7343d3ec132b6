/*
 * Reads a track's name as a hint that it holds the melody or an accompaniment. The name is lowered
 * first, then accompaniment words are tried, so "Lead Bass" counts as accompaniment. Only then do
 * melody words and characters count, and a closing number or numeral above one cancels them.
 */
#include "core/midi/MelodyNames.h"

#include <algorithm>
#include <array>
#include <string>

namespace vorlane {

namespace {

// Beginnings of words, matched where a word begins, in lower case.
constexpr std::array<std::string_view, 27> kMelodyWords = {
    "melod", "m\xc3\xa9lod", "m\xc3\x89lod", "m\xe9lod",    "m\xc9lod",  // UTF-8 and Latin-1
    "lead",  "vocal",        "vox",          "voice",       "voz",      "voce",    "voix",  "solo",
    "sing",  "tune",         "canto",        "cantus",      "gesang",   "chant",   "lyric", "theme",
    "zang",  "laulu",        "wokal",        "s\xc3\xa5ng", "s\xe5ng",  "right 1",
};

// An entry matches only from the beginning of a word, so "comp" does not find "accomp", which
// needs its own entry. Entries must be in lower case, as the name is lowered before the search.
constexpr std::array<std::string_view, 25> kAccompanimentWords = {
    "bass", "bajo",   "drum",  "perc",    "kick",    "snare",   "hat",      "cymbal", "chord",
    "pad",  "accomp", "acomp", "backing", "begleit", "harmony", "harmonie", "rhythm", "strum",
    "arp",  "comp",   "ooh",   "aah",     "choir",   "left",    "riff",
};

// Words that begin like an accompaniment's and name a melody instrument.
constexpr std::array<std::string_view, 1> kNotAccompaniment = {"bassoon"};

// Names in other scripts, matched anywhere: UTF-8, Shift-JIS, Windows-1251, GBK.
constexpr std::array<std::string_view, 11> kMelodyCharacters = {
    "\xe3\x83\xa1\xe3\x83\xad",                          // メロ
    "\xe6\x97\x8b\xe5\xbe\x8b",                          // 旋律
    "\xe3\x83\x9c\xe3\x83\xbc\xe3\x82\xab\xe3\x83\xab",  // ボーカル
    "\xe6\xad\x8c",                                      // 歌
    "\x83\x81\x83\x8d",                                  // メロ, Shift-JIS
    "\x90\xf9\x97\xa5",                                  // 旋律, Shift-JIS
    "\xd0\xbc\xd0\xb5\xd0\xbb\xd0\xbe\xd0\xb4",          // мелод
    "\xd0\xb2\xd0\xbe\xd0\xba\xd0\xb0\xd0\xbb",          // вокал
    "\xec\xe5\xeb\xee\xe4",                              // мелод, Windows-1251
    "\xeb\xa9\x9c\xeb\xa1\x9c\xeb\x94\x94",              // 멜로디
    "\xd0\xfd\xc2\xc9",                                  // 旋律, GBK
};

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Changes A to Z alone. Bytes above 0x7F pass as they are, whatever the encoding, which is why
// kMelodyWords lists both cases of an accented letter.
std::string Lowered(std::string_view name) {
    std::string lowered(name);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return lowered;
}

// Digits, punctuation and bytes above 0x7F end a word just as a space does: "lead" is found in
// "1.lead" but not in "mislead".
bool IsWordStart(const std::string& name, std::size_t at) {
    return at == 0 || !IsAsciiLetter(name[at - 1]);
}

template <std::size_t N>
bool StartsAWord(const std::string& name, std::size_t at,
                 const std::array<std::string_view, N>& words) {
    // compare cuts its range at the end of the name, so a word longer than what is left simply
    // differs. `at` must not exceed the name's size, or compare throws.
    return std::any_of(words.begin(), words.end(), [&](std::string_view word) {
        return name.compare(at, word.size(), word) == 0;
    });
}

template <std::size_t N, std::size_t M = 0>
bool HasWordStart(const std::string& name, const std::array<std::string_view, N>& words,
                  const std::array<std::string_view, M>& exceptions = {}) {
    // An exception counts only at the place where it stands: "bassoon" alone is passed over, but
    // in "bassoon bass" the word at 8 still matches.
    for (std::size_t at = 0; at < name.size(); ++at) {
        if (IsWordStart(name, at) && StartsAWord(name, at, words) &&
            !StartsAWord(name, at, exceptions)) {
            return true;
        }
    }
    return false;
}

// "Lead 2", "Melody 3", "Vocal II": a second voice beside the one named
// alike, not the melody itself.
bool IsSecondVoice(const std::string& name) {
    const std::size_t end = name.find_last_not_of(' ');
    if (end == std::string::npos) {
        return false;
    }
    const std::size_t start = name.find_last_of(' ', end);
    // In "lead 2 " end is 5 and start 4, which gives "2". Without a space start is npos, and end -
    // start wraps to end + 1, the length of the whole word.
    const std::string last = name.substr(start == std::string::npos ? 0 : start + 1, end - start);
    const bool number =
        std::all_of(last.begin(), last.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (number) {
        // Zeros alone are no second voice, and 1 marks the first.
        return last.find_first_not_of('0') != std::string::npos && last != "1" && last != "01";
    }
    return last == "ii" || last == "iii" || last == "iv";
}

}  // namespace

ENameHint ReadNameHint(std::string_view name) {
    const std::string lowered = Lowered(name);
    if (HasWordStart(lowered, kAccompanimentWords, kNotAccompaniment)) {
        return ENameHint::Accompaniment;
    }
    const bool characters = std::any_of(
        kMelodyCharacters.begin(), kMelodyCharacters.end(),
        [&lowered](std::string_view word) { return lowered.find(word) != std::string::npos; });
    const bool melody = characters || HasWordStart(lowered, kMelodyWords);
    // "right 1" passes as melody, while "right 12" begins with the same entry but ends in a number
    // above one and gives None.
    return melody && !IsSecondVoice(lowered) ? ENameHint::Melody : ENameHint::None;
}

}  // namespace vorlane
