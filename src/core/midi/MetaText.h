#pragma once

#include <string>
#include <string_view>

namespace vorlane {

// The text of a meta event (a track's or an instrument's name) as UTF-8. A MIDI
// file declares no encoding for them: bytes that are valid UTF-8 are taken as
// UTF-8, and any others as Windows-1252, which holds Latin-1's letters and is
// what older sequencers wrote ("Sp\xE5r 1" is "Spår 1"). Its five unassigned
// bytes become the control characters of the same number.
std::string MetaTextToUtf8(std::string_view bytes);

// Whether `bytes` are valid UTF-8: no stray or missing continuation byte, no
// overlong form, no surrogate, nothing past U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

// Appends the UTF-8 form of the character `code` (at most U+10FFFF).
void AppendUtf8(std::string& text, char32_t code);

// A name without the padding (spaces, NULs) some sequencers fill a fixed
// width with.
std::string_view Unpadded(std::string_view name);

// The characters of `utf8`, which IsValidUtf8() accepts.
std::u32string DecodeUtf8(std::string_view utf8);

}  // namespace vorlane
