/*
 * Turns name bytes of unknown encoding into UTF-8, and converts between UTF-8 and code points. One
 * strict check of a single sequence serves both the validator and the decoder, so the two agree on
 * what counts as a character. The conversion validates the whole string first: one bad sequence
 * anywhere sends all of it through the single-byte path, never a mix of the two encodings.
 */
#include "core/midi/MetaText.h"

#include <array>
#include <cstdint>

namespace vorlane {

namespace {

// Windows-1252's characters for the bytes 0x80 to 0x9F; those it leaves
// unassigned stay the C1 control characters of their number.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The length of the valid UTF-8 sequence at `at`, or 0.
std::size_t SequenceAt(std::string_view bytes, std::size_t at) {
    // Where char is signed, 0xE5 would be negative without this cast and pass the next test as
    // ASCII.
    const auto lead = static_cast<std::uint8_t>(bytes[at]);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    char32_t code = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    // Checked before the loop, which would otherwise read past the end of a sequence that is cut
    // off.
    if (at + length > bytes.size()) {
        return 0;
    }
    for (std::size_t next = 1; next < length; ++next) {
        const auto byte = static_cast<std::uint8_t>(bytes[at + next]);
        if ((byte & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (byte & 0x3Fu);
    }
    // Indexed by length: the smallest code that needs that many bytes. C0 80 decodes to 0 with
    // length 2, below 0x80, so it is overlong.
    constexpr std::array<char32_t, 5> kShortest = {0, 0, 0x80, 0x800, 0x10000};
    const bool overlong = code < kShortest[length];
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return overlong || surrogate || code > 0x10FFFF ? 0 : length;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = SequenceAt(bytes, at);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

void AppendUtf8(std::string& text, char32_t code) {
    const auto byte = [&text](char32_t value) { text += static_cast<char>(value); };
    if (code < 0x80) {
        byte(code);
    } else if (code < 0x800) {
        // For example, 0xE5 becomes C3 A5: 0xE5 >> 6 is 3, and its low six bits are 0x25.
        byte(0xC0 | (code >> 6));
        byte(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        byte(0xE0 | (code >> 12));
        byte(0x80 | ((code >> 6) & 0x3F));
        byte(0x80 | (code & 0x3F));
    } else {
        byte(0xF0 | (code >> 18));
        byte(0x80 | ((code >> 12) & 0x3F));
        byte(0x80 | ((code >> 6) & 0x3F));
        byte(0x80 | (code & 0x3F));
    }
}

std::u32string DecodeUtf8(std::string_view utf8) {
    std::u32string codes;
    for (std::size_t at = 0; at < utf8.size();) {
        const std::size_t length = SequenceAt(utf8, at);
        if (length == 0) {
            ++at;  // not valid UTF-8 after all: the byte is left out
            continue;
        }
        const auto lead = static_cast<std::uint8_t>(utf8[at]);
        // Also indexed by length, these masks strip the length marker from the lead byte. E2 82 AC
        // starts as 2, then becomes 0x82, then 0x20AC.
        constexpr std::array<std::uint8_t, 5> kLeadBits = {0, 0x7F, 0x1F, 0x0F, 0x07};
        char32_t code = lead & kLeadBits[length];
        for (std::size_t next = 1; next < length; ++next) {
            code = (code << 6) | (static_cast<std::uint8_t>(utf8[at + next]) & 0x3Fu);
        }
        codes += code;
        at += length;
    }
    return codes;
}

std::string MetaTextToUtf8(std::string_view bytes) {
    if (IsValidUtf8(bytes)) {
        return std::string(bytes);
    }
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte >= 0x80 && byte < 0xA0) {
            AppendUtf8(text, kWindows1252High[byte - 0x80]);
        } else {
            AppendUtf8(text, byte);  // Latin-1 is the first 256 of Unicode
        }
    }
    return text;
}

std::string_view Unpadded(std::string_view name) {
    // The explicit length keeps the NUL in the set; built from the pointer alone, the view would
    // end before it.
    constexpr std::string_view kPadding{" \0", 2};
    const std::size_t first = name.find_first_not_of(kPadding);
    if (first == std::string_view::npos) {
        return {};
    }
    // The result points into the caller's bytes, so it lasts only as long as they do.
    return name.substr(first, name.find_last_not_of(kPadding) - first + 1);
}

}  // namespace vorlane
